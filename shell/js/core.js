// The shell's page object: callbacks that the shell answers through, and the
// pattern of the page bridge.
(function () {
  if (window.__KIOSQUE__ && window.__KIOSQUE__.__core) return;
  const internals = (window.__KIOSQUE_INTERNALS__ = window.__KIOSQUE_INTERNALS__ || {});
  const kiosque = (window.__KIOSQUE__ = window.__KIOSQUE__ || {});

  // Registers a function under a fresh random name that the shell can call.
  // A name in use is never taken again: with thousands of calls pending, a
  // clash would leave one of them unanswered.
  function transformCallback(callback, once) {
    let id;
    let name;
    do {
      id = window.crypto.getRandomValues(new Uint32Array(1))[0];
      name = `_${id}`;
    } while (Object.prototype.hasOwnProperty.call(window, name));
    Object.defineProperty(window, name, {
      value: (result) => {
        if (once) Reflect.deleteProperty(window, name);
        return callback && callback(result);
      },
      writable: false,
      configurable: true,
    });
    return id;
  }

  Object.defineProperty(internals, 'transformCallback', { value: transformCallback });
  Object.defineProperty(kiosque, '__core', { value: true });
  Object.defineProperty(kiosque, '__pattern', {
    value: Object.freeze({ pattern: __TEMPLATE_pattern__ }),
  });
})();
