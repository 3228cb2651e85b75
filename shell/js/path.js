// The path record of the page object: the system's path separator and list
// delimiter.
Object.defineProperty(window.__KIOSQUE__, 'path', {
  value: Object.freeze({ sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ }),
  enumerable: true,
});
