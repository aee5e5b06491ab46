#include "shell/bootstrap_script.h"

#include "base/json.h"

#include <initializer_list>
#include <utility>

namespace vaxel {

namespace {

// Filled in: the invoke key, the delivery key and the operating-system name, each as a JSON
// string, and whether the window is driven by automation, as a JSON boolean.
constexpr std::string_view k_script = R"JS((function () {
  "use strict";
  var key = @KEY@;
  var deliveryKey = @DELIVERY_KEY@;
  var os = @OS@;
  var automation = @AUTOMATION@;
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

  // Only the shell knows the delivery key, so other page script cannot forge events.
  function deliver(token, batch) {
    if (token !== deliveryKey || !Array.isArray(batch)) return;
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
    value: Object.freeze({ invoke: invoke, listen: listen, ack: ack, os: os, automation: automation }),
    writable: false,
    configurable: false,
  });
  Object.defineProperty(window, "__vaxelDeliver", {
    value: deliver,
    writable: false,
    configurable: false,
  });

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

// Fills the markers in the order they stand in the script, each searched for after the value
// before it, so a random key can never be taken for a marker.
void fill_markers(std::string& text,
                  std::initializer_list<std::pair<std::string_view, std::string>> values) {
    size_t from = 0;
    for (const auto& [marker, value] : values) {
        auto at = text.find(marker, from);
        if (at == std::string::npos)
            continue;
        text.replace(at, marker.size(), value);
        from = at + value.size();
    }
}

} // namespace

std::string make_bootstrap_script(const BootstrapKeys& keys, std::string_view os_name,
                                  Automation automation) {
    std::string script(k_script);
    fill_markers(script, {{"@KEY@", Json(keys.invoke).dump()},
                          {"@DELIVERY_KEY@", Json(keys.delivery).dump()},
                          {"@OS@", Json(std::string(os_name)).dump()},
                          {"@AUTOMATION@", automation == Automation::On ? "true" : "false"}});
    return script;
}

} // namespace vaxel
