// ai_chat through the command harness against the local stub: the request on the wire, the
// endpoint rule, the reply shapes, the status texts, the transport failures and the limits.
#include "ai/ai_harness.h"
#include "ai/ai_stub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vaxel::testing_ai {
namespace {

const std::string k_key = "sk-test-9f3c1e77-secret";
const std::string k_unreachable = "无法连接 AI 接口 ";
const std::string k_request_failed = "AI 请求失败：";
const std::string k_read_failed = "读取 AI 响应失败：";
const std::string k_unusable =
    "AI 返回了无法解析的内容，请检查模型是否兼容 OpenAI Chat Completions 接口";

Json user(const std::string &text) {
    return Json{{"role", "user"}, {"content", text}};
}

Json chat_args(const Json &messages, const Json &temperature = Json(), bool with_t = false) {
    Json request{{"messages", messages}};
    if (with_t)
        request["temperature"] = temperature;
    return Json{{"request", std::move(request)}};
}

Json reply_with(const Json &content, const std::string &model = "served-model") {
    Json body{{"choices", Json::array({Json{{"message", Json{{"content", content}}}}})}};
    if (!model.empty())
        body["model"] = model;
    return Json{{"status", 200}, {"body", body.dump()}};
}

class AiChat : public AiHarnessTest {
protected:
    // A harness whose settings point at `base_url`, with the key stored.
    std::unique_ptr<HarnessClient> configured(const std::string &base_url,
                                              std::vector<std::string> extra = {},
                                              const std::string &key = k_key) {
        std::vector<std::string> args = {"--memory-secrets", "--ai-time-limit-ms", "2500"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto h = start(args);
        ok(*h, "save_ai_settings", settings(base_url, "model-from-settings", key));
        return h;
    }
    Answer ask(HarnessClient &h, const Json &args = chat_args(Json::array({user("q")}))) {
        return h.call("ai_chat", args);
    }
};

TEST_F(AiChat, SendsExactlyTheRequestAndReturnsTheReply) {
    AiStub stub;
    stub.answer_all(reply_with("你好 <b>x</b>"));
    auto h = configured(stub.url("/v1"));
    Json messages = Json::array({Json{{"role", "system"}, {"content", "S\n\"q\""}},
                                 Json{{"content", "用户"}, {"role", "user"}, {"extra", 1}}});
    Answer a = ask(*h, chat_args(messages, 0.2, true));
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value.dump(), R"({"content":"你好 <b>x</b>","model":"served-model"})");

    auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json &r = requests[0];
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["path"], "/v1/chat/completions");
    EXPECT_EQ(header_of(r, "Authorization"), "Bearer " + k_key);
    EXPECT_EQ(header_of(r, "Content-Type"), "application/json");
    EXPECT_EQ(
        r["body"],
        R"({"messages":[{"content":"S\n\"q\"","role":"system"},{"content":"用户","role":"user"}],)"
        R"("model":"model-from-settings","stream":false,"temperature":0.20000000298023224})");
    // The client's own fields besides the two the program sets; no user agent, no cookies.
    for (const auto &pair : r["headers"]) {
        std::string name = pair[0];
        for (char &c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(name == "host" || name == "accept" || name == "content-length" ||
                    name == "authorization" || name == "content-type")
            << name;
    }

    // The key stands in no file, no result and no line of standard error.
    std::string err = finish(*h);
    EXPECT_EQ(err.find(k_key), std::string::npos) << err;
    EXPECT_EQ(all_file_bytes().find(k_key), std::string::npos);
    EXPECT_EQ(a.value.dump().find(k_key), std::string::npos);
}

TEST_F(AiChat, TemperatureIsClampedOrLeftOut) {
    AiStub stub;
    stub.answer_all(reply_with("ok"));
    auto h = configured(stub.url("/v1"));
    struct Case {
        Json temperature;
        bool given;
        std::string tail;
    } cases[] = {
        {5, true, R"("stream":false,"temperature":2.0})"},
        {-1, true, R"("stream":false,"temperature":0.0})"},
        {1.5, true, R"("stream":false,"temperature":1.5})"},
        {nullptr, true, R"("stream":false})"},
        {nullptr, false, R"("stream":false})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.temperature.dump() + (c.given ? " given" : " absent"));
        Answer a = ask(*h, chat_args(Json::array({user("q")}), c.temperature, c.given));
        ASSERT_TRUE(a.ok) << a.error;
        std::string body = stub.requests().back()["body"];
        EXPECT_TRUE(body.ends_with(c.tail)) << body;
    }
    finish(*h);
}

TEST_F(AiChat, EndpointRule) {
    AiStub stub;
    stub.answer_all(reply_with("ok"));
    struct Case {
        std::string base;
        std::string path;
        bool hand_edited;
    } cases[] = {
        {"/v1", "/v1/chat/completions", false},
        {"/v1/chat/completions", "/v1/chat/completions", false},
        {"/proxy/Chat/Completions", "/proxy/Chat/Completions/chat/completions", false},
        // Only a hand-edited file keeps a final slash.
        {"/v1/chat/completions/", "/v1/chat/completions//chat/completions", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.base);
        std::unique_ptr<HarnessClient> h;
        if (c.hand_edited) {
            h = configured(stub.url("/unused"));
            put(Json{{"baseUrl", stub.url(c.base)}, {"model", "m"}}.dump());
        } else {
            h = configured(stub.url(c.base));
        }
        Answer a = ask(*h);
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(stub.requests().back()["path"], c.path);
        finish(*h);
    }
}

TEST_F(AiChat, ReplyShapes) {
    AiStub stub;
    auto h = configured(stub.url("/v1"));
    auto choice = [](const Json &choice0) {
        return Json{{"status", 200}, {"body", Json{{"choices", Json::array({choice0})}}.dump()}};
    };
    struct Case {
        std::string name;
        Json reply;
        std::optional<std::string> content; // nullopt: the unusable-reply text
        std::string model = "served-model";
    } cases[] = {
        {"a string", reply_with("plain"), "plain"},
        {"an empty string", reply_with(""), ""},
        {"parts",
         reply_with(Json::array({Json{{"text", "a"}}, Json{{"type", "image"}},
                                 Json{{"content", "b"}}, Json{{"text", 5}, {"content", "c"}}})),
         "abc"},
        {"null content falls back to text",
         choice(Json{{"message", Json{{"content", nullptr}}}, {"text", "t"}}), "t",
         "model-from-settings"},
        {"parts without text fall back to text",
         choice(Json{{"message", Json{{"content", Json::array({Json{{"x", 1}}})}}}, {"text", "u"}}),
         "u", "model-from-settings"},
        {"no text at all", choice(Json{{"message", Json{{"content", 7}}}}), std::nullopt},
        {"no choices", Json{{"status", 200}, {"body", R"({"choices":[]})"}}, std::nullopt},
        {"not JSON", Json{{"status", 200}, {"body", "<html>"}}, std::nullopt},
        {"a model that is no string",
         Json{{"status", 200}, {"body", R"({"model":3,"choices":[{"message":{"content":"m"}}]})"}},
         "m", "model-from-settings"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stub.answer_all(c.reply);
        Answer a = ask(*h);
        if (!c.content) {
            EXPECT_FALSE(a.ok);
            EXPECT_EQ(a.error, k_unusable);
            continue;
        }
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.value, (Json{{"content", *c.content}, {"model", c.model}}));
    }
    finish(*h);
}

std::string repeat(const std::string &unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

TEST_F(AiChat, StatusTextsAndTheirDetail) {
    AiStub stub;
    auto h = configured(stub.url("/v1"));
    auto status = [](int code, const std::string &body) {
        return Json{{"status", code}, {"body", body}};
    };
    std::string d300 = repeat("错", 300);
    struct Case {
        Json reply;
        std::string text;
    } cases[] = {
        {status(401, R"({"error":{"message":"bad key"}})"),
         "API Key 无效或已过期，请到设置中重新填写（bad key）"},
        {status(400, R"({"message":"m","detail":"d"})"),
         "请求参数无效，可能所选模型不支持该接口（m）"},
        {status(402, R"({"detail":"no money"})"), "账户额度不足，请检查服务商余额（no money）"},
        {status(403, R"({"error":{"message":5},"message":7,"detail":"third"})"),
         "没有权限调用这个模型或接口（third）"},
        {status(404, "{}"), "接口地址或模型不存在，请检查 Base URL 和模型名称（HTTP 404）"},
        {status(408, ""), "模型服务响应超时（HTTP 408）"},
        {status(413, R"({"error":{"message":"   "}})"),
         "对话内容太长，请减少终端上下文或开启新对话（HTTP 413）"},
        {status(429, R"({"message":" slow down "})"),
         "请求过于频繁或额度不足，请稍后再试（ slow down ）"},
        {status(503, ""), "模型服务暂时不可用，请稍后再试（HTTP 503）"},
        {status(500, "<html>oops</html>"), "模型服务暂时不可用，请稍后再试（HTTP 500）"},
        {status(418, R"({"error":"teapot"})"), "模型服务返回了错误（HTTP 418）"},
        {status(502, Json{{"detail", d300}}.dump()),
         "模型服务暂时不可用，请稍后再试（" + d300 + "）"},
        {status(502, Json{{"detail", d300 + "尾"}}.dump()),
         "模型服务暂时不可用，请稍后再试（" + d300 + "…）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.dump().substr(0, 80));
        stub.answer_all(c.reply);
        Answer a = ask(*h);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, c.text);
    }
    finish(*h);
}

TEST_F(AiChat, RefusalsBeforeAnyRequest) {
    AiStub stub;
    stub.answer_all(reply_with("ok"));
    auto h = start({"--memory-secrets"});
    // No messages comes first, even without a key.
    EXPECT_EQ(fails(*h, "ai_chat", chat_args(Json::array())), "对话内容为空");
    EXPECT_EQ(fails(*h, "ai_chat", chat_args(Json::array({user("q")}))),
              "尚未配置 AI 的 API Key，请先在设置 → AI 助手中填写");
    // Malformed arguments are refused by the command surface.
    EXPECT_TRUE(fails(*h, "ai_chat", Json{{"request", Json{{"temperature", 1}}}})
                    .starts_with("invalid args `request` for command `ai_chat`"));
    EXPECT_TRUE(
        fails(*h, "ai_chat", chat_args(Json::array({Json{{"role", "user"}, {"content", 1}}})))
            .starts_with("invalid args `request` for command `ai_chat`"));
    EXPECT_TRUE(fails(*h, "ai_chat", chat_args(Json::array({user("q")}), "warm", true))
                    .starts_with("invalid args `request` for command `ai_chat`"));
    EXPECT_TRUE(fails(*h, "ai_chat", Json::object()).find("request") != std::string::npos);
    // A settings file that does not parse fails the chat with the loader's text.
    ok(*h, "save_ai_settings", settings(stub.url("/v1"), "m", k_key));
    put(R"({"baseUrl": "x", "baseUrl": "y"})");
    EXPECT_TRUE(fails(*h, "ai_chat", chat_args(Json::array({user("q")})))
                    .starts_with("无法解析 AI 设置："));
    finish(*h);
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(AiChat, KeyWithControlCharactersIsNeverSent) {
    AiStub stub;
    stub.answer_all(reply_with("ok"));
    for (std::string key : {"sk-1\r\nX-Injected: yes", "sk-2\nHost: evil", "sk\t3",
                            "sk\x7f"
                            "4"}) {
        SCOPED_TRACE(key);
        auto h = configured(stub.url("/v1"), {}, key);
        Answer a = ask(*h);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.error.starts_with(k_request_failed)) << a.error;
        EXPECT_EQ(a.error.find("sk-"), std::string::npos) << a.error;
        finish(*h);
    }
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(AiChat, TransportFailures) {
    // Nothing listens.
    {
        std::string base = "http://127.0.0.1:" + std::to_string(closed_port()) + "/v1";
        auto h = configured(base);
        Answer a = ask(*h);
        EXPECT_TRUE(a.error.starts_with(k_unreachable + base + "/chat/completions：")) << a.error;
        finish(*h);
    }
    // A certificate the system does not trust: no request ever reaches the server.
    {
        AiStub tls(Scheme::Https);
        tls.answer_all(reply_with("ok"));
        auto h = configured(tls.url("/v1"));
        Answer a = ask(*h);
        EXPECT_TRUE(a.error.starts_with(k_unreachable + tls.url("/v1/chat/completions") + "："))
            << a.error;
        EXPECT_TRUE(tls.requests().empty());
        // Trusted, the same server answers.
        auto trusting = configured(tls.url("/v1"), {"--ai-ca-file", tls.certificate()});
        Answer b = ask(*trusting);
        EXPECT_TRUE(b.ok) << b.error;
        finish(*h);
        finish(*trusting);
    }
    // Schemes other than http and https, and a URL that would split the request line, from a
    // hand-edited file.
    AiStub stub;
    for (std::string base : {std::string("file:///etc"), std::string("ftp://127.0.0.1/v1"),
                             std::string("gopher://127.0.0.1/v1"),
                             stub.url("/v1 HTTP/1.1\r\nX-Injected: 1\r\n\r\n")}) {
        SCOPED_TRACE(base);
        auto h = configured("http://127.0.0.1:1/v1");
        put(Json{{"baseUrl", base}, {"model", "m"}}.dump());
        Answer a = ask(*h);
        EXPECT_TRUE(a.error.starts_with(k_request_failed)) << a.error;
        finish(*h);
    }
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(AiChat, TimeOutBeforeTheHeadAndWhileReadingTheBody) {
    AiStub stub;
    auto h = configured(stub.url("/v1")); // a 2.5 s limit
    stub.answer_all(Json{{"status", 200}, {"body", "{}"}, {"delay", 6}});
    Answer a = ask(*h);
    EXPECT_EQ(a.error, "AI 请求超时（150 秒），请检查网络、代理或缩短对话上下文");
    Json body = reply_with(repeat("x", 4000))["body"];
    stub.answer_all(Json{{"status", 200}, {"body", body}, {"stall", 6}});
    Answer b = ask(*h);
    EXPECT_TRUE(b.error.starts_with(k_read_failed)) << b.error;
    finish(*h);
}

TEST_F(AiChat, BodyIsDecodedInItsCharset) {
    AiStub stub;
    auto h = configured(stub.url("/v1"));
    auto hex_reply = [](const std::string &hex_content, const std::string &type) {
        // {"choices":[{"message":{"content":"<hex_content>"}}]}
        std::string open = "7b2263686f69636573223a5b7b226d657373616765223a7b22636f6e74656e74223a22";
        std::string close = "227d7d5d7d";
        return Json{
            {"status", 200}, {"bodyHex", open + hex_content + close}, {"contentType", type}};
    };
    struct Case {
        std::string type;
        std::string hex;
        std::string text;
    } cases[] = {
        {"application/json; charset=gbk", "c4e3bac3a3accac0bde7", "你好，世界"},
        {"application/json; charset=\"GB2312\"", "c4e3bac3", "你好"},
        {"application/json", "e4bda0ff", "你\uFFFD"},
        {"application/json; charset=no-such-set", "e4bda0", "你"},
        {"text/plain;charset=iso-8859-1", "e9", "é"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        stub.answer_all(hex_reply(c.hex, c.type));
        Answer a = ask(*h);
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.value["content"], c.text);
    }
    finish(*h);
}

TEST_F(AiChat, RedirectsAreFewSameSchemeAndKeepTheKeyAtHome) {
    AiStub stub;
    std::string other_host = "http://localhost:" + std::to_string(stub.port());
    stub.answer(Json{
        {"/v1/chat/completions",
         Json{{"status", 307}, {"headers", Json{{"Location", stub.url("/same/host")}}}}},
        {"/same/host",
         Json{{"status", 307}, {"headers", Json{{"Location", other_host + "/moved"}}}}},
        {"/moved", reply_with("moved")},
        {"/loop/chat/completions",
         Json{{"status", 307},
              {"headers", Json{{"Location", stub.url("/loop/chat/completions")}}}}},
    });
    auto h = configured(stub.url("/v1"));
    Answer a = ask(*h);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value["content"], "moved");
    auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(header_of(requests[1], "Authorization"), "Bearer " + k_key);
    EXPECT_EQ(requests[2]["path"], "/moved");
    EXPECT_FALSE(has_header(requests[2], "Authorization"));
    EXPECT_EQ(requests[2]["body"], requests[0]["body"]);

    // A loop ends after a few hops.
    put(Json{{"baseUrl", stub.url("/loop")}, {"model", "m"}}.dump());
    std::size_t before = stub.requests().size();
    Answer b = ask(*h);
    EXPECT_TRUE(b.error.starts_with(k_request_failed)) << b.error;
    EXPECT_LE(stub.requests().size() - before, 6u);

    // From https never down to http.
    AiStub tls(Scheme::Https);
    tls.answer_all(Json{{"status", 307}, {"headers", Json{{"Location", stub.url("/moved")}}}});
    auto trusting = configured(tls.url("/v1"), {"--ai-ca-file", tls.certificate()});
    before = stub.requests().size();
    Answer c = ask(*trusting);
    EXPECT_TRUE(c.error.starts_with(k_request_failed)) << c.error;
    EXPECT_EQ(tls.requests().size(), 1u);
    EXPECT_EQ(stub.requests().size(), before);
    finish(*h);
    finish(*trusting);
}

TEST_F(AiChat, OversizedReplyIsRefusedAndTheProcessLives) {
    AiStub stub;
    // 33 MiB of JSON text.
    stub.answer_all(Json{{"status", 200}, {"body", std::string(1024 * 1024, ' ')}, {"repeat", 33}});
    auto h = configured(stub.url("/v1"), {"--ai-time-limit-ms", "60000"});
    Answer a = ask(*h);
    EXPECT_EQ(a.error, k_read_failed + "响应内容超过 32 MB");
    stub.answer_all(reply_with("still here"));
    Answer b = ask(*h);
    EXPECT_TRUE(b.ok) << b.error;
    finish(*h);
}

TEST_F(AiChat, CallsOverlapAndEachReadsTheSettingsAfresh) {
    AiStub stub;
    stub.answer(Json{{"/slow/chat/completions",
                      Json{{"status", 200}, {"body", reply_with("slow")["body"]}, {"delay", 2}}},
                     {"*", reply_with("fast")}});
    auto h = configured(stub.url("/slow"));
    long slow = h->send("ai_chat", chat_args(Json::array({user("1")})));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (stub.requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(stub.requests().size(), 1u);
    // While the first call waits, the next one reads the changed file and goes elsewhere.
    put(Json{{"baseUrl", stub.url("/fast")}, {"model", "m"}}.dump());
    Answer fast = ask(*h);
    Answer first = h->wait_answer(slow);
    EXPECT_EQ(fast.value["content"], "fast");
    EXPECT_EQ(first.value["content"], "slow");
    EXPECT_FALSE(first.value.is_null()) << first.error;
    finish(*h);
}

} // namespace
} // namespace vaxel::testing_ai
