// The page bridge: window.__KIOSQUE__.invoke(command, args = {}, options = {})
// returns a Promise that settles with the shell's answer.
(function () {
  __TEMPLATE_message_encoding__

  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __TEMPLATE_invoke_key__;
  const internals = window.__KIOSQUE_INTERNALS__;

  const invokeKeyHeader = 'Kiosque-Invoke-Key';
  // Taken now, before any page script can replace them.
  const isWellFormed = String.prototype.isWellFormed;
  const call = Function.prototype.call.bind(Function.prototype.call);

  function invoke(cmd, args = {}, options = {}) {
    // A command is text that the shell can read back as it was written: a
    // lone surrogate would reach it only as a replacement character.
    if (typeof cmd !== 'string' || !call(isWellFormed, cmd)) {
      return Promise.reject(new TypeError('invoke: the command must be a string of well-formed Unicode text'));
    }
    return new Promise((resolve, reject) => {
      const headers = {};
      const given = options && options.headers;
      if (given) {
        const entries = given instanceof Headers ? Array.from(given.entries()) : Object.entries(given);
        for (const [name, value] of entries) {
          if (String(name).toLowerCase() !== invokeKeyHeader.toLowerCase()) headers[name] = String(value);
        }
      }
      headers[invokeKeyHeader] = invokeKey;
      // The shell refuses with an error whose message is its text (a text
      // with a zero byte comes bare), and answers a result in a one-element
      // array. A request that it drops gets no answer (the engine settles the
      // message with nothing): the call then stays pending.
      internals.postMessage({ cmd, payload: args, options: { headers } }).then((answer) => {
        if (typeof answer === 'string') reject(answer);
        else if (Array.isArray(answer)) resolve(answer[0]);
      }, (failure) => reject(failure instanceof Error ? failure.message : failure));
    });
  }

  Object.defineProperty(internals, 'invoke', { value: invoke });
  Object.defineProperty(internals, 'osName', { value: osName });
  Object.defineProperty(internals, 'fetchChannelDataCommand', { value: fetchChannelDataCommand });
  Object.defineProperty(window.__KIOSQUE__, 'invoke', { value: invoke, enumerable: true });
})();
