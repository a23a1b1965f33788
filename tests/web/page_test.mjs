// Drives the web page in headless Chromium: every example and a set of random sentences are
// decided on the page and by the program (check -e with --evidence and --format jsonl), and the
// two must agree on the verdict line, the error with its column and hint, and the evidence
// document. Every request the browser makes must go to the page's own server on 127.0.0.1.
//   node page_test.mjs PROGRAM PAGE_FOLDER CHROMIUM SCRATCH
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [program, pageFolder, chromium, scratch] = process.argv.slice(2);
const failures = [];
const fail = (text) => {
    failures.push(text);
    console.error(`FAIL: ${text}`);
};

// The program's own answer: the text line, the jsonl line and the evidence document.
function programAnswer(sentence, number) {
    const run = (args) => {
        try {
            return execFileSync(program, args, {encoding: "utf8", stdio: ["ignore", "pipe", "pipe"]});
        } catch (fault) {
            if (typeof fault.stdout === "string" && fault.status !== null) return fault.stdout;
            throw fault;
        }
    };
    const folder = path.join(scratch, `evidence-${number}`);
    fs.rmSync(folder, {recursive: true, force: true});
    const text = run(["check", "-e", sentence, "--evidence", folder]);
    const line = JSON.parse(run(["check", "-e", sentence, "--format", "jsonl"]));
    const file = path.join(folder, "command-line.json");
    const evidence = fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : null;
    return {text, line, evidence};
}

// The page's words for check's text: the place becomes the column alone.
function expectedWords(text) {
    const first = text.split("\n")[0];
    const verdict = first.match(/^<command line>:1: (holds|does not hold): /);
    if (verdict) return {verdict: first.slice("<command line>:1: ".length), error: ""};
    const error = text.replace(/^<command line>:1:(\d+): /, "column $1: ")
        .replace(/^<command line>:1: /, "");
    return {verdict: "error", error: error.replace(/\n$/, "")};
}

const kExamples = [
    "x + y = y + x", "x*y = y*x", "x + (y + z) = (x + y) + z", "x + x*y = x", "x*(x + y) = x",
    "x*(y + z) = x*y + x*z", "x <= z => x + y*z = (x + y)*z", "x*y + x*z <= x*(y + z)",
    "x <= y, y <= z => x <= z",
];
const kErrors = ["x <= y <= z", "x <= + y", "x => y", "x <= y, => x <= y", "(x + y <= z", "x <= y)"];

// Random small sentences from a fixed seed, so that a failure can be rerun.
function randomSentences(count) {
    let seed = 20270101;
    const next = (n) => {
        seed = (seed * 48271) % 2147483647;  // exact in a double: the product stays below 2^53
        return Math.floor((seed / 2147483647) * n);
    };
    const term = (depth) => {
        if (depth === 0 || next(3) === 0) return "xyzw"[next(4)];
        const op = next(2) ? " + " : "*";
        return `(${term(depth - 1)}${op}${term(depth - 1)})`;
    };
    const relation = () => `${term(2)} ${["<=", ">=", "="][next(3)]} ${term(2)}`;
    const sentences = [];
    for (let k = 0; k < count; ++k) {
        const premises = Array.from({length: next(5) < 3 ? 0 : 1 + next(2)}, relation);
        sentences.push(premises.length ? `${premises.join(", ")} => ${relation()}` : relation());
    }
    return sentences;
}

const server = http.createServer((request, response) => {
    const name = path.join(pageFolder, path.normalize(decodeURIComponent(request.url.split("?")[0])));
    const file = name.endsWith("/") ? path.join(name, "index.html") : name;
    if (!file.startsWith(pageFolder) || !fs.existsSync(file)) {
        response.writeHead(404);
        response.end();
        return;
    }
    const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"};
    response.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
    response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // No name resolves and no proxy is used: a request to another host cannot leave the machine.
    args: ["--no-sandbox", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
           "--no-proxy-server", "--disable-background-networking", "--disable-sync",
           "--disable-component-update", "--no-first-run"],
});
const requests = [];
const watch = async (target) => {
    const session = await target.createCDPSession().catch(() => null);
    if (!session) return;
    session.on("Network.requestWillBeSent", (event) => requests.push(event.request.url));
    await session.send("Network.enable").catch(() => {});
    await session.send("Runtime.runIfWaitingForDebugger").catch(() => {});
};
browser.on("targetcreated", watch);
const page = await browser.newPage();
page.on("request", (request) => requests.push(request.url()));
page.on("pageerror", (fault) => fail(`page error: ${fault.message}`));
// A request that the page's own policy blocks never goes out, but is a fault of the page all the
// same: Chromium reports it as an error on the console, as it does any other.
page.on("console", (message) => {
    if (message.type() === "error") fail(`console: ${message.text()}`);
});
const started = Date.now();
await page.goto(`${origin}/index.html`);
await page.waitForSelector('body[data-ready="yes"]', {timeout: 60000});
console.log(`decider ready after ${Date.now() - started} ms`);

async function pageAnswer(sentence) {
    await page.$eval("#sentence", (field, text) => { field.value = text; }, sentence);
    await page.focus("#sentence");
    await page.keyboard.press("Enter");
    const asked = await page.$eval("body", (body) => body.dataset.asked);
    await page.waitForSelector(`body[data-decided="${asked}"]`, {timeout: 60000});
    return page.evaluate(() => ({
        verdict: document.getElementById("verdict").textContent,
        error: document.getElementById("error").textContent,
        evidence: window.lastAnswer.evidence,
        files: window.lastAnswer.files,
        picture: document.getElementById("picture").innerHTML,
        steps: document.querySelectorAll("#steps li").length,
        tables: document.querySelectorAll("#tables table").length,
        assignment: document.getElementById("assignment")?.textContent ?? "",
        links: [...document.querySelectorAll("#downloads a")].map((link) => link.download),
    }));
}

// The document as the program writes it, less the place, which differs by design.
const withoutPlace = (document) => {
    if (!document) return null;
    const copy = {...document};
    delete copy.file;
    return JSON.stringify(copy);
};

const sentences = [...kExamples, ...kErrors, ...randomSentences(40)];
let counted = {holds: 0, "does not hold": 0, error: 0};
for (const [number, sentence] of sentences.entries()) {
    const expected = programAnswer(sentence, number);
    const words = expectedWords(expected.text);
    const shown = await pageAnswer(sentence);
    if (number === 0) console.log(`first verdict ${Date.now() - started} ms after loading began`);
    counted[expected.line.verdict] += 1;
    if (shown.verdict !== words.verdict) {
        fail(`${sentence}: the page says ${JSON.stringify(shown.verdict)}, ` +
             `the program ${JSON.stringify(words.verdict)}`);
    }
    if (shown.error !== words.error) {
        fail(`${sentence}: the page's error ${JSON.stringify(shown.error)}, ` +
             `the program's ${JSON.stringify(words.error)}`);
    }
    if (withoutPlace(shown.evidence) !== withoutPlace(expected.evidence)) {
        fail(`${sentence}: the evidence differs from the program's`);
    }
    if (expected.evidence?.derivation && shown.steps !== expected.evidence.derivation.length) {
        fail(`${sentence}: ${shown.steps} steps shown of ${expected.evidence.derivation.length}`);
    }
    if (expected.evidence?.countermodel) {
        if (shown.tables !== 2) fail(`${sentence}: ${shown.tables} tables shown, not 2`);
        for (const [name, value] of Object.entries(expected.evidence.countermodel.assignment)) {
            if (!shown.assignment.includes(`${name} = ${value}`)) {
                fail(`${sentence}: the assignment lacks ${name} = ${value}`);
            }
        }
    }
    // Every file of the evidence is the program's, byte for byte, the picture on the page too.
    for (const [extension, text] of Object.entries(shown.files ?? {})) {
        const name = fs.readdirSync(path.join(scratch, `evidence-${number}`))
            .find((file) => file.endsWith(`.${extension}`));
        const file = name && path.join(scratch, `evidence-${number}`, name);
        if (extension !== "json" && (!file || fs.readFileSync(file, "utf8") !== text)) {
            fail(`${sentence}: the page's .${extension} is not the program's`);
        }
    }
    if (expected.evidence?.countermodel && !shown.picture.includes("<svg")) {
        fail(`${sentence}: no picture`);
    }
    if (expected.evidence && !shown.links.includes("evidence.json")) {
        fail(`${sentence}: no link to the evidence's json`);
    }
}
console.log(`random sentences, for example: ${sentences.slice(-3).join("; ")}`);
console.log(`decided ${sentences.length} sentences: ${JSON.stringify(counted)}`);
if (counted.holds === 0 || counted["does not hold"] === 0 || counted.error === 0) {
    fail("the sentences do not cover every verdict");
}

// A decision is stopped before its answer can come (in the same task of the page), and the page
// decides again afterwards with a new worker.
await page.$eval("#sentence", (field) => { field.value = "x*(y + z) = x*y + x*z"; });
await page.evaluate(() => {
    document.getElementById("decide").click();
    document.getElementById("stop").click();
});
const stopped = await page.$eval("#verdict", (shown) => shown.textContent);
if (stopped !== "stopped") fail(`after stop the verdict is ${JSON.stringify(stopped)}`);
await page.waitForSelector('body[data-ready="yes"]', {timeout: 60000});
const again = await pageAnswer("x <= x + y");
if (again.verdict !== "holds: x <= x + y") fail(`after stop: ${JSON.stringify(again.verdict)}`);

const away = requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith("blob:") &&
                                      !url.startsWith("data:"));
if (requests.length === 0) fail("no request was seen: the watch is broken");
for (const url of away) fail(`a request left the page's server: ${url}`);
console.log(`${requests.length} requests, all to ${origin}`);

await browser.close();
server.close();
if (failures.length) {
    console.error(`${failures.length} failures`);
    process.exit(1);
}
console.log("web.page: the page agrees with the program");
