#include "shell/bootstrap_script.h"

#include "base/json.h"

namespace vaxel {

namespace {

// Filled in: the invoke key and the operating-system name, each as a JSON string.
constexpr std::string_view k_script = R"JS((function () {
  "use strict";
  var key = @KEY@;
  var os = @OS@;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.vaxel;
  if (!channel || window.__VAXEL__) return;

  function post(message) {
    var text;
    try {
      text = JSON.stringify(message);
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return channel.postMessage(text).then(
      function (reply) {
        var answer = JSON.parse(reply);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      function (e) {
        throw String(e && e.message ? e.message : e);
      }
    );
  }

  function invoke(cmd, args) {
    return post({ key: key, cmd: String(cmd), args: args == null ? {} : args });
  }

  var listeners = new Map();
  var nextId = 1;
  function listen(event, handler) {
    var id = nextId++;
    var forEvent = listeners.get(event);
    if (!forEvent) listeners.set(event, (forEvent = new Map()));
    forEvent.set(id, handler);
    return Promise.resolve(function unlisten() {
      var current = listeners.get(event);
      if (current) current.delete(id);
    });
  }

  function deliver(batch) {
    for (var i = 0; i < batch.length; i++) {
      var item = batch[i];
      var forEvent = listeners.get(item.event);
      if (!forEvent) continue;
      var envelope = { event: item.event, id: i, payload: item.payload };
      Array.from(forEvent.values()).forEach(function (handler) {
        try {
          handler(envelope);
        } catch (e) {
          console.error(e);
        }
      });
    }
  }

  function ack(sessionId, bytes) {
    post({ key: key, ack: { sessionId: String(sessionId), bytes: Number(bytes) || 0 } }).catch(
      function () {}
    );
  }

  Object.defineProperty(window, "__VAXEL__", {
    value: Object.freeze({ invoke: invoke, listen: listen, ack: ack, os: os }),
    writable: false,
    configurable: false,
  });
  Object.defineProperty(window, "__vaxelDeliver", { value: deliver, writable: false });

  window.alert = function (message) {
    invoke("plugin:dialog|message", { message: String(message) }).catch(function () {});
  };
  window.confirm = function (message) {
    return invoke("plugin:dialog|message", { message: String(message), buttons: "OkCancel" }).then(
      function (answer) {
        return answer === "Ok";
      }
    );
  };
})();
)JS";

void replace(std::string& text, std::string_view marker, const std::string& value) {
    auto at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), value);
}

} // namespace

std::string make_bootstrap_script(std::string_view invoke_key, std::string_view os_name) {
    std::string script(k_script);
    replace(script, "@KEY@", Json(std::string(invoke_key)).dump());
    replace(script, "@OS@", Json(std::string(os_name)).dump());
    return script;
}

} // namespace vaxel
