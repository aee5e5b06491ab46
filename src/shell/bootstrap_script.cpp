/*
 * Holds two JavaScript templates and fills their markers with JSON text. A call starts in the
 * bootstrap, which files its promise under an id and dispatches a "vaxel-call" event; the relay
 * adds the key and posts the text to the shell. The answer comes back either as a "vaxel-reply"
 * event or, when the shell promised it for later, as an item with a "reply" member in a delivered
 * batch. Both ways end in the script's settle function, which removes the promise before it
 * resolves or rejects it.
 */
#include "shell/bootstrap_script.h"

#include "base/json.h"

#include <initializer_list>
#include <utility>

namespace vaxel {

namespace {

// Filled in: the invoke key and the reply that promises a later answer, each as a JSON string.
// The page's world and this one share the DOM but no JavaScript objects, so calls and replies
// cross as texts in DOM events: "<id>\n<json>". A later answer goes to the page with the events.
constexpr std::string_view k_relay = R"JS((function () {
  "use strict";
  var key = @KEY@;
  var later = @LATER@;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.vaxel;
  if (!channel) return;

  function answer(id, text) {
    document.dispatchEvent(new CustomEvent("vaxel-reply", { detail: id + "\n" + text }));
  }
  function failure(e) {
    return JSON.stringify({ ok: false, error: String(e && e.message ? e.message : e) });
  }

  document.addEventListener("vaxel-call", function (event) {
    var detail = event.detail;
    if (typeof detail !== "string") return;
    var cut = detail.indexOf("\n");
    if (cut < 1) return;
    var id = detail.slice(0, cut);
    var body = detail.slice(cut + 1);
    // The key goes in front of the page's members; the text is not parsed again here, so a
    // large upload costs no second pass and a malformed one is the back end's to refuse.
    if (body.charAt(0) !== "{") {
      answer(id, failure("the call could not be read: it is not an object"));
      return;
    }
    var rest = body.slice(1);
    var text = '{"key":' + JSON.stringify(key) + ',"reply":' + JSON.stringify(id) +
      (rest.charAt(0) === "}" ? "" : ",") + rest;
    channel.postMessage(text).then(
      function (reply) { if (reply !== later) answer(id, reply); },
      function (e) { answer(id, failure(e)); }
    );
  });
})();
)JS";

// Filled in: the delivery key and the operating-system name, each as a JSON string, and
// whether automation drives the window, as a JSON boolean.
constexpr std::string_view k_script = R"JS((function () {
  "use strict";
  var deliveryKey = @DELIVERY_KEY@;
  var os = @OS@;
  var automation = @AUTOMATION@;
  if (window.__VAXEL__) return;

  // Taken before any page script runs, so that a page script replacing a built-in later cannot
  // read or change the calls of the others.
  var bind = Function.prototype.bind;
  var call = Function.prototype.call;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var create = Object.create;
  var keys = Object.keys;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var then = bind.call(call, Promise.prototype.then);
  var newPromise = function (run) { return new Promise(run); };
  var resolve = bind.call(Promise.resolve, Promise);
  var reject = bind.call(Promise.reject, Promise);
  var toText = String;
  var toNumber = Number;
  var indexOf = bind.call(call, String.prototype.indexOf);
  var slice = bind.call(call, String.prototype.slice);
  var dispatch = bind.call(EventTarget.prototype.dispatchEvent, document);
  var listenOnDocument = bind.call(EventTarget.prototype.addEventListener, document);
  var listenTo = bind.call(window.addEventListener, window);
  var logError = bind.call(console.error, console);
  var Custom = CustomEvent;

  function describe(e) {
    try {
      if (e && typeof e === "object" && typeof e.message === "string")
        return toText(e.name || "Error") + ": " + e.message;
      return toText(e);
    } catch (failure) {
      return "an error that cannot be shown as text";
    }
  }

  var pending = create(null);
  // Numbers of an earlier load of the page are never taken again: its late answers find no call.
  var callPrefix = toText(Math.random()).slice(2) + "-";
  var nextCall = 1;
  function settle(id, answer) {
    var waiting = pending[id];
    if (!waiting) return;
    delete pending[id];
    if (answer && answer.ok) waiting.resolve(answer.value);
    else waiting.reject(answer ? answer.error : "the answer could not be read");
  }
  listenOnDocument("vaxel-reply", function (event) {
    var detail = event.detail;
    if (typeof detail !== "string") return;
    var cut = indexOf(detail, "\n");
    var id = slice(detail, 0, cut);
    if (cut < 1 || !pending[id]) return;
    var answer;
    try {
      answer = parse(slice(detail, cut + 1));
    } catch (e) {
      var waiting = pending[id];
      delete pending[id];
      waiting.reject(describe(e));
      return;
    }
    settle(id, answer);
  });

  // The message object has no prototype, so no page-defined toJSON or setter runs on it.
  function message(member, value) {
    var m = create(null);
    m[member] = value;
    return m;
  }

  function post(m) {
    var text;
    try {
      text = stringify(m);
    } catch (e) {
      return reject(describe(e && e.message ? e.message : e));
    }
    var id = callPrefix + toText(nextCall++);
    return newPromise(function (resolveCall, rejectCall) {
      pending[id] = { resolve: resolveCall, reject: rejectCall };
      dispatch(new Custom("vaxel-call", { detail: id + "\n" + text }));
    });
  }

  function invoke(cmd, args) {
    var m = message("cmd", toText(cmd));
    m.args = args == null ? {} : args;
    return post(m);
  }

  function ignore() {}

  // Uncaught errors go to the back end's log, where the tests look for them.
  function reportError(text) {
    then(post(message("pageError", toText(text))), ignore, ignore);
  }
  listenTo("error", function (event) {
    var where = event.filename ? " (" + event.filename + ":" + event.lineno + ":" + event.colno + ")" : "";
    reportError(describe(event.error !== undefined && event.error !== null ? event.error : event.message) + where);
  });
  listenTo("unhandledrejection", function (event) {
    reportError("unhandled rejection: " + describe(event.reason));
  });

  var listeners = create(null);
  var nextId = 1;
  function listen(event, handler) {
    var id = toText(nextId++);
    var name = toText(event);
    var forEvent = listeners[name] || (listeners[name] = create(null));
    forEvent[id] = handler;
    return resolve(function unlisten() {
      delete forEvent[id];
    });
  }

  // Only the shell knows the delivery key, so other page script cannot forge events.
  var isArray = Array.isArray;
  function deliver(token, batch) {
    if (token !== deliveryKey || typeof batch !== "string") return;
    batch = parse(batch);
    if (!isArray(batch)) return;
    for (var i = 0; i < batch.length; i++) {
      var item = batch[i];
      if (item.reply !== undefined) {
        settle(toText(item.reply), item.answer);
        continue;
      }
      var forEvent = listeners[item.event];
      if (!forEvent) continue;
      var envelope = { event: item.event, id: i, payload: item.payload };
      var ids = keys(forEvent);
      for (var j = 0; j < ids.length; j++) {
        var handler = forEvent[ids[j]];
        if (!handler) continue;
        try {
          handler(envelope);
        } catch (e) {
          logError(e);
          reportError("in a listener of " + item.event + ": " + describe(e));
        }
      }
    }
  }

  function ack(sessionId, bytes) {
    var written = create(null);
    written.sessionId = toText(sessionId);
    written.bytes = toNumber(bytes) || 0;
    then(post(message("ack", written)), ignore, ignore);
  }

  defineProperty(window, "__VAXEL__", {
    value: freeze({ invoke: invoke, listen: listen, ack: ack, os: os, automation: automation }),
    writable: false,
    configurable: false,
  });
  defineProperty(window, "__vaxelDeliver", { value: deliver, writable: false, configurable: false });

  window.alert = function (text) {
    then(invoke("plugin:dialog|message", { message: toText(text) }), ignore, ignore);
  };
  window.confirm = function (text) {
    return then(invoke("plugin:dialog|message", { message: toText(text), buttons: "OkCancel" }), function (answer) {
      return answer === "Ok";
    });
  };
})();
)JS";

// Fills the markers in the order they stand in the script, each searched for after the value
// before it, so a random key can never be taken for a marker.
void fill_markers(std::string &text,
                  std::initializer_list<std::pair<std::string_view, std::string>> values) {
    // Everything before this position is finished text. It never moves back, so the values must be
    // listed in the order of their markers: with "@LATER@" listed before "@KEY@", the search for
    // "@KEY@" would start behind it and leave the marker in the script.
    size_t from = 0;
    for (const auto &[marker, value] : values) {
        // Finds the first occurrence from there on, so one entry fills one place; a marker that
        // stood twice in a template would need two entries.
        auto at = text.find(marker, from);
        // A marker that is not found is skipped without an error and the position stays, so the
        // later ones are still filled.
        if (at == std::string::npos)
            continue;
        text.replace(at, marker.size(), value);
        // Steps over the inserted value and not over the marker: a 20-character value put at 50
        // moves the search to 70, whatever the marker's length was.
        from = at + value.size();
    }
}

} // namespace

// The relay splices text instead of parsing it. With key "K" and id "5-1", the body {"cmd":"x"} is
// posted as {"key":"K","reply":"5-1","cmd":"x"}; for the body {} the comma is left out, since a
// trailing one would be invalid JSON. The first newline parts id and body, so an id must not hold
// one, and a call with an empty id is dropped. If the message handler is not there, the script
// ends without listening, and calls stay unanswered.
std::string make_relay_script(std::string_view invoke_key) {
    std::string script(k_relay);
    // dump puts quotes round the value and escapes it, which makes it a JavaScript string literal:
    // a key a"b is written as "a\"b". The second value is JSON already and is quoted once more on
    // purpose, because the relay compares the reply with it as text. The shell therefore has to
    // send exactly k_answer_follows; with one extra space the promise would pass for the answer
    // itself and, having no "ok" member, reject the call.
    fill_markers(script, {{"@KEY@", Json(std::string(invoke_key)).dump()},
                          {"@LATER@", Json(std::string(k_answer_follows)).dump()}});
    return script;
}

// The script does nothing if window.__VAXEL__ exists already. Its delivery function takes the key
// and a batch as JSON text, not as an object; with a wrong key it returns without a word. An item
// with a "reply" member settles a call, another one goes to the listeners of its event. The
// listener ids are copied before the handlers run, so a handler added meanwhile waits for the next
// event and one removed is skipped. An error thrown by one handler is logged and reported, and the
// rest still run.
std::string make_bootstrap_script(std::string_view delivery_key, std::string_view os_name,
                                  Automation automation) {
    std::string script(k_script);
    // The order follows the template: delivery key, system name, automation. The last value goes
    // in without quotes, as a JavaScript boolean; a quoted "false" would be a non-empty string and
    // count as true in a condition.
    fill_markers(script, {{"@DELIVERY_KEY@", Json(std::string(delivery_key)).dump()},
                          {"@OS@", Json(std::string(os_name)).dump()},
                          {"@AUTOMATION@", automation == Automation::On ? "true" : "false"}});
    return script;
}

} // namespace vaxel
