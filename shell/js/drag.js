// Elements with the drag-region attribute move the window when dragged and
// maximise it on a double click; both are requests to the shell.
(function () {
  const osName = __TEMPLATE_os_name__;
  const attribute = 'data-kiosque-drag-region';
  const invoke = window.__KIOSQUE_INTERNALS__.invoke;

  function inDragRegion(target) {
    return target instanceof Element && target.closest(`[${attribute}]`) !== null &&
      !target.closest('input, textarea, select, button, a, [contenteditable]');
  }

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !inDragRegion(event.target)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    if (event.detail === 2 && osName === 'macos') return;
    invoke(`plugin:window|${command}`).catch(() => {});
  });
})();
