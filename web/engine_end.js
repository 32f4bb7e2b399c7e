})(globalThis.Module);
