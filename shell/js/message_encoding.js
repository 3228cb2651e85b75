// Sends one message to the shell through the web view's message handler, as
// JSON text; returns the engine's promise of the shell's answer.
(function () {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kiosque;
  Object.defineProperty(window.__KIOSQUE_INTERNALS__, 'postMessage', {
    value: (message) => {
      if (!handler) throw new Error('the kiosque page bridge is not available');
      return handler.postMessage(JSON.stringify(message));
    },
  });
})();
