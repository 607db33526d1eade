// What Node 20 lacks of the browsers' ArrayBuffer, transfer() and detached,
// so that the page's modules give their buffers back under the tests as in
// an engine: a buffer given back is detached, and a byte of it read after
// reads as nothing. `rendus` records the size of each one given back.
export const rendus = [];
const proto = ArrayBuffer.prototype;
const transfer = proto.transfer;
const detaches = new WeakSet();
if (!("detached" in proto)) Object.defineProperty(proto, "detached", { get() { return detaches.has(this); } });
proto.transfer = function (longueur = this.byteLength) {
  rendus.push(this.byteLength);
  if (transfer) return transfer.call(this, longueur);
  const suite = new Uint8Array(longueur);
  suite.set(new Uint8Array(this).subarray(0, longueur));
  structuredClone(this, { transfer: [this] });
  detaches.add(this);
  return suite.buffer;
};
