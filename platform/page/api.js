// The page API object, window.__DESKTOP__: commands (invoke), the current window, page events and
// the drag regions. The runtime runs this in top-level documents only, inside a closure that holds
// `__desktopBoot` ({token, label, handler}); the token never leaves this closure, so frames and
// other scripts cannot post commands in this document's name.
(function () {
  'use strict';
  if (typeof __desktopBoot === 'undefined' || window.__DESKTOP__) return;
  const boot = __desktopBoot;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[boot.handler];
  if (!channel) return;
  // Taken now, before any page script can replace them.
  const post = channel.postMessage.bind(channel);
  const location = window.location;
  const PromiseCtor = Promise;
  const isView = ArrayBuffer.isView;
  const arrayFrom = Array.from;
  const isArray = Array.isArray;
  const objectKeys = Object.keys;
  const MAX_DEPTH = 1000;
  const stringify = JSON.stringify;
  const parse = JSON.parse;

  function toBytes(value) {
    if (value instanceof ArrayBuffer) return arrayFrom(new Uint8Array(value));
    if (isView(value)) return arrayFrom(new Uint8Array(value.buffer, value.byteOffset, value.byteLength));
    return null;
  }

  // The JSON text of the arguments, written here before posting: what cannot travel as JSON (functions,
  // Symbols, BigInts, cycles, objects whose reading throws, such as some Proxies, or nesting deep
  // enough to break the bridge's serializer) is reported at once instead of leaving the call unsettled.
  // Each value's toJSON runs once, as JSON.stringify would run it.
  function Unsendable(what, path) {
    this.text = what + ' at ' + path;
  }

  function describe(e) {
    try {
      return String(e);
    } catch (ignored) {
      return 'an exception';
    }
  }

  function encode(value, path, ancestors) {
    const type = typeof value;
    if (value === null) return 'null';
    if (type === 'string' || type === 'number') return stringify(value);  // primitives: no toJSON
    if (type === 'boolean') return value ? 'true' : 'false';
    if (type === 'function') throw new Unsendable('a function', path);
    if (type === 'symbol') throw new Unsendable('a Symbol', path);
    if (type === 'bigint') throw new Unsendable('a BigInt', path);
    if (type !== 'object') throw new Unsendable('a value of type ' + type, path);
    if (ancestors.length >= MAX_DEPTH) throw new Unsendable('nesting deeper than ' + MAX_DEPTH + ' levels', path);
    if (ancestors.indexOf(value) !== -1) throw new Unsendable('a cyclic reference', path);
    ancestors.push(value);
    try {
      if (typeof value.toJSON === 'function') {
        const replaced = value.toJSON('');
        if (replaced !== value) return encode(replaced, path, ancestors);
      }
      let text;
      if (isArray(value)) {
        text = '[';
        for (let i = 0; i < value.length; i++) {
          const item = value[i];
          text += (i ? ',' : '') + (item === undefined ? 'null' : encode(item, path + '[' + i + ']', ancestors));
        }
        return text + ']';
      }
      text = '{';
      let first = true;
      for (const key of objectKeys(value)) {
        const item = value[key];
        if (item === undefined) continue;
        text += (first ? '' : ',') + stringify(key) + ':' + encode(item, path + '.' + key, ancestors);
        first = false;
      }
      return text + '}';
    } catch (e) {
      if (e instanceof Unsendable) throw e;
      throw new Unsendable('a value whose reading threw (' + describe(e) + ')', path);
    } finally {
      ancestors.pop();
    }
  }

  function invoke(command, args) {
    let message;
    try {
      const name = String(command);
      const bytes = toBytes(args);
      let body;
      try {
        body = bytes ? stringify(bytes) : args === undefined ? '{}' : encode(args, 'args', []);
      } catch (e) {
        if (e instanceof Unsendable) return PromiseCtor.reject('the arguments of ' + name + ' cannot be sent: ' + e.text);
        throw e;
      }
      // Sent as JSON text, which is far cheaper here than turning a posted object into JSON on the other
      // side. Written field by field, so that no toJSON of the page's ever sees the message.
      message = '{"t":' + stringify(boot.token) + ',"u":' + stringify(location.href) + ',"c":' +
                stringify(name) + (bytes ? ',"b":' : ',"a":') + body + '}';
    } catch (e) {
      return PromiseCtor.reject('invoke failed: ' + describe(e));
    }
    return new PromiseCtor(function (resolve, reject) {
      post(message).then(function (reply) {
        const envelope = typeof reply === 'string' ? parse(reply) : reply;
        if (envelope && envelope.ok) resolve(envelope.value);
        else reject(envelope ? envelope.value : reply);
      }, reject);
    });
  }

  // Page events: this document's handlers by the id the framework gave the listener; it delivers
  // through __deliver. The framework drops a window's listeners when its top-level document changes.
  const listeners = new Map();

  function unlisten(event, id) {
    listeners.delete(id);
    return invoke('plugin:event|unlisten', { event: String(event), eventId: id });
  }

  // Resolves with a function that unlistens; rejects (registering nothing) when the call is refused.
  function listen(event, handler) {
    const name = String(event);
    return invoke('plugin:event|listen', { event: name }).then(function (id) {
      listeners.set(id, { event: name, handler: handler });
      return function () { return unlisten(name, id); };
    });
  }

  function deliver(message) {
    if (!message || typeof message.event !== 'string') return;
    for (const [id, entry] of listeners) {
      if (entry.event !== message.event) continue;
      try {
        entry.handler({ event: message.event, id: id, payload: message.payload });
      } catch (e) {
        setTimeout(function () { throw e; });
      }
    }
  }

  function makeWindow(label) {
    const call = function (name) {
      return function () { return invoke('plugin:window|' + name, { label: label }); };
    };
    return Object.freeze({
      label: label,
      minimize: call('minimize'),
      toggleMaximize: call('toggle_maximize'),
      close: call('close'),
      startDragging: call('start_dragging'),
      isMaximized: call('is_maximized'),
      isMinimized: call('is_minimized'),
      title: call('title'),
    });
  }

  const current = makeWindow(boot.label);
  const windowPart = Object.freeze({
    getCurrent: function () { return current; },
    current: current,
    label: current.label,
    minimize: current.minimize,
    toggleMaximize: current.toggleMaximize,
    close: current.close,
    startDragging: current.startDragging,
  });

  const eventPart = Object.freeze({
    listen: listen,
    unlisten: unlisten,
    emit: function (event, payload) {
      return invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload });
    },
  });

  // The framework's own members can be neither replaced nor deleted: events reach this document's
  // listeners only through the `deliver` of this closure. The object stays open for the services'
  // scripts, which add their parts after this one.
  const api = {};
  const fixed = function (value) { return { value: value, enumerable: true, configurable: false, writable: false }; };
  Object.defineProperties(api, {
    invoke: fixed(invoke),
    window: fixed(windowPart),
    event: fixed(eventPart),
    __deliver: fixed(deliver),
  });
  Object.defineProperty(window, '__DESKTOP__', {
    value: api,
    enumerable: false,
    configurable: false,
    writable: false,
  });

  // Drag regions: a primary press directly on an element whose drag-region attribute is empty
  // moves the window; the second press of a double press toggles maximize instead.
  const DRAG_ATTRIBUTE = 'data-desktop-drag-region';
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0) return;
    const target = e.target;
    if (!target || !target.getAttribute || target.getAttribute(DRAG_ATTRIBUTE) !== '') return;
    e.preventDefault();
    const command = e.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    invoke(command, {}).catch(function () {});
  }, true);

})();
