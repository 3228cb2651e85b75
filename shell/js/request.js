// The page bridge: window.__KIOSQUE__.invoke(command, args = {}, options = {})
// returns a Promise that settles with the shell's answer.
(function () {
  __TEMPLATE_message_encoding__

  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __TEMPLATE_invoke_key__;
  const internals = window.__KIOSQUE_INTERNALS__;

  const invokeKeyHeader = 'Kiosque-Invoke-Key';

  function invoke(cmd, args = {}, options = {}) {
    return new Promise((resolve, reject) => {
      // The shell answers through one of the two; the other goes with it.
      const forget = (id) => Reflect.deleteProperty(window, `_${id}`);
      const callback = internals.transformCallback((result) => {
        forget(error);
        resolve(result);
      }, true);
      const error = internals.transformCallback((failure) => {
        forget(callback);
        reject(failure);
      }, true);
      const headers = {};
      const given = (options && options.headers) || {};
      const entries = given instanceof Headers ? Array.from(given.entries()) : Object.entries(given);
      for (const [name, value] of entries) {
        if (String(name).toLowerCase() !== invokeKeyHeader.toLowerCase()) headers[name] = String(value);
      }
      headers[invokeKeyHeader] = invokeKey;
      try {
        internals.postMessage({ cmd, callback, error, payload: args, options: { headers } });
      } catch (failure) {
        forget(callback);
        forget(error);
        throw failure;
      }
    });
  }

  Object.defineProperty(internals, 'invoke', { value: invoke });
  Object.defineProperty(internals, 'osName', { value: osName });
  Object.defineProperty(internals, 'fetchChannelDataCommand', { value: fetchChannelDataCommand });
  Object.defineProperty(window.__KIOSQUE__, 'invoke', { value: invoke, enumerable: true });
})();
