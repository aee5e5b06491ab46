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

  // The key passes only through what is taken here, before any page script runs: a page script
  // that replaces JSON.stringify, Promise.prototype.then or Object.prototype.toJSON later sees
  // neither the key nor the messages that carry it.
  var bind = Function.prototype.bind;
  var call = Function.prototype.call;
  var send = bind.call(channel.postMessage, channel);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var create = Object.create;
  var keys = Object.keys;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var then = bind.call(call, Promise.prototype.then);
  var resolve = bind.call(Promise.resolve, Promise);
  var reject = bind.call(Promise.reject, Promise);
  var toText = String;
  var toNumber = Number;
  var listenTo = bind.call(window.addEventListener, window);
  var logError = bind.call(console.error, console);

  function describe(e) {
    try {
      if (e && typeof e === "object" && typeof e.message === "string")
        return toText(e.name || "Error") + ": " + e.message;
      return toText(e);
    } catch (failure) {
      return "an error that cannot be shown as text";
    }
  }

  // The message object has no prototype, so no page-defined toJSON or setter runs on it.
  function message(member, value) {
    var m = create(null);
    m.key = key;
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
    return then(
      send(text),
      function (reply) {
        var answer = parse(reply);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      function (e) {
        throw toText(e && e.message ? e.message : e);
      }
    );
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

  function deliver(batch) {
    for (var i = 0; i < batch.length; i++) {
      var item = batch[i];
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
    value: freeze({ invoke: invoke, listen: listen, ack: ack, os: os }),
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
