// A worker as the page's end of the calls sees one (web/execution/messages.js),
// under Node: servir() of the module `M` on one end of a MessageChannel, the
// page talking to the other. `recus`, where given, records each message
// before the page hears it; echec() fails the worker as a script error would.
export function travailleurSurUnCanal(M, fabrique, fonctions, options = {}, recus = null) {
  const { port1, port2 } = new MessageChannel();
  M.servir(fabrique, fonctions, port2, options);
  const faux = {
    postMessage: (message, transfert) => port1.postMessage(message, transfert),
    terminate() {
      port1.close();
      port2.close();
    },
    onerror: null,
    echec: () => faux.onerror({ message: "Error: the worker broke" }),
  };
  Object.defineProperty(faux, "onmessage", { set: (f) => (port1.onmessage = (e) => {
    recus?.push(e.data);
    f(e);
  }) });
  return faux;
}
