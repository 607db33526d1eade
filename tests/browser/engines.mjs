// The browser engines that the page's test and bench drive, behind one set of
// steps: open the page, run a function in it, choose or drop a file, press a
// key or a chord, type a text, click a point of an element, resize, take a
// screenshot of it or of one element.
//
//   chromium  Debian's Chromium, over CDP (puppeteer-core)
//   firefox   Debian's Firefox ESR, over WebDriver BiDi (puppeteer-core)
//   webkit    WebKitGTK's MiniBrowser, Safari's engine, through WebKitWebDriver
//             (selenium-webdriver), under xvfb-run
//
// Where a driver cannot do a step, o.note says so and the engine does the
// next best thing. Downloads go to o.downloads.
import { createRequire } from "node:module";
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";

const require = createRequire(import.meta.url);

export const ENGINES = ["chromium", "firefox", "webkit"];

// What each engine needs on this machine, and where Debian puts it: what,
// its file, its Debian packages.
const onPath = (name) => (process.env.PATH ?? "").split(":").map((d) => path.join(d, name)).find((f) => fs.existsSync(f));
const miniBrowser = () => {
  for (const d of fs.readdirSync("/usr/lib")) {
    const f = path.join("/usr/lib", d, "webkit2gtk-4.1", "MiniBrowser");
    if (fs.existsSync(f)) return f;
  }
  return undefined;
};
const needs = (name) => ({
  chromium: [["Chromium", process.env.BALLON_CHROMIUM || "/usr/bin/chromium", "chromium"]],
  firefox: [["Firefox", process.env.BALLON_FIREFOX || "/usr/bin/firefox-esr", "firefox-esr"]],
  webkit: [
    ["WebKitWebDriver", "/usr/bin/WebKitWebDriver", "webkit2gtk-driver"],
    ["MiniBrowser", miniBrowser(), "webkit2gtk-driver"],
    ["xvfb-run", onPath("xvfb-run"), "xvfb xauth"],
  ],
})[name];

// What the engine lacks here, in words, or null.
export function missing(name) {
  for (const [what, file, pkg] of needs(name))
    if (!file || !fs.existsSync(file)) return `no ${what}${file ? ` at ${file}` : ""} (apt-get install ${pkg})`;
  return null;
}

// o: { work (a folder for the profile), downloads, step and run (time
// limits in ms), note (what to say where a step is done otherwise) }. The
// engine's pid is the root of its processes. Each step that waits on the
// page does so within 2 × step (guard()).
export function startEngine(name, o) {
  return name === "webkit" ? webkitEngine(o) : puppeteerEngine(name, o);
}

const within = (ms, what, promise) => {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
};
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every step that waits on the page, within its limit: a tab whose page has
// stopped answering is marked `hung`, so that nothing more is asked of it.
const guarded = (tab, ms, what, promise) => within(ms, what, promise).catch((e) => {
  tab.hung ||= /no answer/.test(e.message);
  throw e;
});
// The tab's steps, each guarded.
function guard(tab, ms) {
  for (const step of ["run", "choose", "resize", "key", "type", "clickAt", "chooseWithKeyboard", "drop", "screenshot", "screenshotOf",
    "close"]) {
    const plain = tab[step];
    tab[step] = (...a) => guarded(tab, ms, `the page (${step})`, plain.apply(tab, a));
  }
  return tab;
}

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

async function puppeteerEngine(name, o) {
  const puppeteer = require("puppeteer-core");
  const chromium = name === "chromium";
  const browser = await puppeteer.launch({
    browser: chromium ? "chrome" : "firefox",
    executablePath: needs(name)[0][1],
    headless: true,
    userDataDir: path.join(o.work, "profile"),
    protocolTimeout: o.run,
    timeout: o.step,
    args: chromium
      ? ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync"]
      : [],
    extraPrefsFirefox: {
      // The downloads panel would take the focus, and the next file chooser.
      "browser.download.alwaysOpenPanel": false,
      "browser.download.dir": o.downloads,
      "browser.download.folderList": 2,
      "browser.download.useDownloadDir": true,
      "browser.download.start_downloads_in_tmp_dir": false,
    },
  });
  if (chromium) {
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: o.downloads });
  }
  return {
    pid: browser.process()?.pid,
    kill: () => browser.process()?.kill("SIGKILL"),
    close: () => browser.close(),
    async open(url, width = 1000, height = 800) {
      const page = await browser.newPage();
      page.setDefaultTimeout(o.step);
      await page.setViewport({ width, height });
      const stray = [];
      page.on("request", (r) => {
        const u = r.url();
        if (u !== url && !u.startsWith("blob:") && !u.startsWith("data:")) stray.push(`request to ${u}`);
      });
      page.on("pageerror", (e) => stray.push(`script error: ${e.message}`));
      // The program's read of standard input must end at once, never ask.
      page.on("dialog", (d) => {
        stray.push(`a ${d.type()} dialog: ${d.message()}`);
        d.dismiss().catch(() => {});
      });
      page.on("console", (m) => {
        if (m.type() === "error" || m.type() === "warn") stray.push(`console ${m.type()}: ${m.text()}`);
      });
      await page.goto(url, { waitUntil: "load" });
      // Keys reach a tab in the background, but its file chooser does not open.
      await page.bringToFront();
      const tab = {
        stray,
        hung: false,
        run: (fn, ...a) => page.evaluate(fn, ...a),
        choose: async (file) => (await page.$("#fichier")).uploadFile(file),
        resize: (w, h) => page.setViewport({ width: w, height: h }),
        // Firefox knows the space bar as " ", not "Space". A chord such as
        // "Control+End" holds the first key down over the second.
        async key(k) {
          const [held, pressed] = k.includes("+") ? k.split("+") : [null, k];
          if (held) await page.keyboard.down(held);
          await page.keyboard.press(pressed === "Space" && !chromium ? " " : pressed);
          if (held) await page.keyboard.up(held);
        },
        // Text typed into the element that has the focus, a key at a time.
        type: (text) => page.keyboard.type(text),
        // A click at a point of an element, as fractions of its box.
        async clickAt(selector, fx, fy) {
          const e = await page.$(selector);
          await e.evaluate((x) => x.scrollIntoView({ block: "center" }));
          const box = await e.boundingBox();
          await page.mouse.click(box.x + fx * box.width, box.y + fy * box.height);
        },
        // Chromium now and then opens no chooser for a Space pressed just
        // after the page came to the front: as a person would, press again.
        async chooseWithKeyboard(file) {
          for (let tries = 1; ; tries++) {
            try {
              const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), this.key("Space")]);
              return await chooser.accept([file]);
            } catch (e) {
              if (tries === 3) throw e;
            }
          }
        },
        async drop(c) {
          if (!chromium) return dropInPage(this, c, "over BiDi a real file drag throws UnsupportedOperation", o.note);
          const data = { items: [], files: [c.path], dragOperationsMask: 1 };
          const at = { x: 500, y: 600 };
          await page.mouse.dragEnter(at, data);
          await page.mouse.dragOver(at, data);
          await page.mouse.drop(at, data);
        },
        screenshot: (file) => page.screenshot({ path: file }), // the window, as WebKitWebDriver takes it
        screenshotOf: async (selector, file) => (await page.$(selector)).screenshot({ path: file }),
        close: () => page.close(),
      };
      return guard(tab, o.step * 2);
    },
  };
}

// WebKitGTK has no headless mode here: its driver, and the MiniBrowser that
// it starts, run on a display of xvfb-run's, in a process group of their own.
// MiniBrowser saves downloads to $HOME.
async function webkitEngine(o) {
  const { Builder, By, Key } = require("selenium-webdriver");
  const port = await freePort();
  const [[, webDriver], [, miniBrowser], [, xvfbRun]] = needs("webkit");
  const driverProcess = spawn(xvfbRun, ["-a", "-s", "-screen 0 1280x1024x24", webDriver, `--port=${port}`], {
    detached: true,
    stdio: ["ignore", "ignore", "inherit"],
    env: { ...process.env, HOME: o.downloads },
  });
  const kill = () => {
    try {
      process.kill(-driverProcess.pid, "SIGKILL");
    } catch {
      // already gone
    }
  };
  let driver;
  for (const end = Date.now() + o.step; !driver; await sleep(250)) {
    try {
      driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
      }).build();
    } catch (e) {
      if (Date.now() > end) {
        kill();
        throw e;
      }
    }
  }
  await driver.manage().setTimeouts({ script: o.step * 2, pageLoad: o.step });
  const keys = { Tab: Key.TAB, Space: Key.SPACE, Enter: Key.ENTER, Control: Key.CONTROL, Home: Key.HOME, End: Key.END,
    PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
    ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN };
  let opened = false;
  return {
    pid: driverProcess.pid,
    kill,
    close: async () => {
      await driver.quit().catch(() => {});
      kill();
    },
    // One window: each open loads the page anew in it.
    async open(url, width = 1000, height = 800) {
      if (!opened) o.note("the driver shows no console, no request and no dialog: the page records them itself");
      opened = true;
      // A page that has hung would hold the next load for ever: say so here.
      await within(5000, "the page shown before", driver.executeScript("return document.readyState"));
      await driver.manage().window().setRect({ width, height });
      const tab = {
        stray: [],
        hung: false,
        run: (fn, ...a) => driver.executeScript(`return (${fn}).apply(null, arguments)`, ...a),
        choose: (file) => driver.findElement(By.id("fichier")).sendKeys(file),
        resize: (w, h) => driver.manage().window().setRect({ width: w, height: h }),
        key(k) {
          const [held, pressed] = k.includes("+") ? k.split("+") : [null, k];
          const a = driver.actions();
          if (held) a.keyDown(keys[held]);
          a.sendKeys(keys[pressed]);
          if (held) a.keyUp(keys[held]);
          return a.perform();
        },
        type: (text) => driver.actions().sendKeys(text).perform(),
        // The driver's offsets start at the element's centre.
        async clickAt(selector, fx, fy) {
          const e = await driver.findElement(By.css(selector));
          await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", e);
          const { width, height } = await e.getRect();
          const at = (f, side) => Math.round(f * side - side / 2);
          await driver.actions().move({ origin: e, x: at(fx, width), y: at(fy, height) }).click().perform();
        },
        async chooseWithKeyboard(file) {
          o.note("the driver cannot answer a file chooser: the file is typed into the focused input");
          const focused = await driver.switchTo().activeElement();
          await focused.sendKeys(file);
        },
        drop: (c) => dropInPage(tab, c, "the driver has no file drag", o.note),
        screenshot: async (file) => fs.writeFileSync(file, Buffer.from(await driver.takeScreenshot(), "base64")),
        screenshotOf: async (selector, file) =>
          fs.writeFileSync(file, Buffer.from(await driver.findElement(By.css(selector)).takeScreenshot(), "base64")),
        close: async () => {},
      };
      guard(tab, o.step * 2);
      await driver.get(url);
      return tab;
    },
  };
}

// Where a driver cannot drag a file, the drop is a DragEvent built in the
// page, whose DataTransfer holds the file's bytes as a File.
async function dropInPage(tab, c, why, note) {
  note(`${why}: the drop is a DragEvent built in the page`);
  await tab.run((name, base64) => {
    const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], name, { type: "image/bmp" }));
    for (const type of ["dragenter", "dragover", "drop"])
      document.body.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
  }, c.file, c.bytes.toString("base64"));
}
