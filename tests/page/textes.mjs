// What the tests of the page's words share: a tally of their cases, the
// first line where a text differs from the one expected in its file, and
// French typography.
import fs from "node:fs";
import path from "node:path";

// report(name, why) prints one line a case, a failure where `why` says
// something; check(name, f, seconds) reports what f() resolves to, or that it
// threw, or that it was still going after `seconds`; end() prints "N passed,
// N failed" and exits, 1 on a failure.
export function tally() {
  let passed = 0;
  let failed = 0;
  const report = (name, why) => {
    if (why) failed++;
    else passed++;
    console.log(why ? `FAIL ${name}: ${why}` : `ok   ${name}`);
  };
  return {
    report,
    async check(name, f, seconds) {
      let timer;
      const hung = new Promise((resolve) => (timer = setTimeout(resolve, seconds * 1000, `hung for ${seconds} s`)));
      try {
        report(name, await Promise.race([f(), hung]));
      } catch (e) {
        report(name, `threw ${e.stack}`);
      } finally {
        clearTimeout(timer);
      }
    },
    end() {
      console.log(`${passed} passed, ${failed} failed`);
      process.exit(failed === 0 ? 0 : 1);
    },
  };
}

// The first line where the text differs from the one expected, or "".
export function differs(got, file) {
  if (!fs.existsSync(file)) return `no ${path.relative(process.cwd(), file)}; the section reads:\n${got}`;
  const [a, b] = [got.split("\n"), fs.readFileSync(file, "utf8").split("\n")];
  const k = a.findIndex((line, i) => line !== b[i]);
  if (k < 0 && a.length === b.length) return "";
  const at = k < 0 ? a.length : k;
  return `line ${at + 1} of ${path.basename(file)} differs:\n  got  ${JSON.stringify(a[at] ?? "(nothing)")}\n  want ${JSON.stringify(b[at] ?? "(nothing)")}`;
}

// French typography: a no-break space before : ; ! ? » and after «, never a
// plain one. The first place where one is plain, or undefined.
export const typography = (text) => text.match(/.{0,20}( [:;!?»]|« ).{0,20}/)?.[0];
