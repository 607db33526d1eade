"use strict";
// The same script is the page's and, from a blob: URL, its worker's.
if (typeof document === "undefined") travailleur();
else page(document.currentScript.textContent);
