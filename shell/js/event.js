// Removes a page's event listener; the shell calls it when a listener goes.
(function () {
  const internals = window.__KIOSQUE_INTERNALS__;
  const listeners = (internals.eventListeners = internals.eventListeners || {});
  Object.defineProperty(window.__KIOSQUE_EVENT_PLUGIN_INTERNALS__ = window.__KIOSQUE_EVENT_PLUGIN_INTERNALS__ || {},
    'unregisterListener', {
      value: (event, eventId) => {
        const forEvent = listeners[event];
        if (forEvent) delete forEvent[eventId];
      },
    });
})();
