// The page: one sentence at a time goes to the worker; its answer is shown as check shows it,
// with the evidence's tables or steps and the files to download.
"use strict";

const kExamples = [
    "x + y = y + x",
    "x*y = y*x",
    "x + (y + z) = (x + y) + z",
    "x + x*y = x",
    "x*(x + y) = x",
    "x*(y + z) = x*y + x*z",
    "x <= z => x + y*z = (x + y)*z",
    "x*y + x*z <= x*(y + z)",
    "x <= y, y <= z => x <= z",
];

const field = document.getElementById("sentence");
const decideButton = document.getElementById("decide");
const stopButton = document.getElementById("stop");
const status = document.getElementById("status");
const verdict = document.getElementById("verdict");
const error = document.getElementById("error");
const evidence = document.getElementById("evidence");
const picture = document.getElementById("picture");
const downloads = document.getElementById("downloads");

let worker = null;
let asked = 0;         // the number of the last sentence handed to the worker
let workerReady = false;

function startWorker() {
    workerReady = false;
    worker = new Worker("worker.js");
    worker.onmessage = (message) => {
        if ("ready" in message.data) {
            workerReady = message.data.ready;
            status.textContent = workerReady ? "Ready." : "Loading the decider…";
            document.body.dataset.ready = workerReady ? "yes" : "no";
            return;
        }
        if (message.data.id !== asked) return;
        stopButton.disabled = true;
        status.textContent = "Ready.";
        show(message.data.answer);
        document.body.dataset.decided = String(asked);
    };
}

function element(tag, text) {
    const made = document.createElement(tag);
    if (text !== undefined) made.textContent = text;
    return made;
}

function operationTable(name, table) {
    const out = element("table");
    const head = out.insertRow();
    head.appendChild(element("th", name));
    table.forEach((_, j) => head.appendChild(element("th", String(j))));
    table.forEach((row, i) => {
        const line = out.insertRow();
        line.appendChild(element("th", String(i)));
        row.forEach((value) => line.insertCell().textContent = String(value));
    });
    return out;
}

function showCountermodel(model) {
    evidence.appendChild(element("h2", `A countermodel of ${model.elements} elements`));
    if (model.construction && model.construction.note) {
        evidence.appendChild(element("p", model.construction.note));
    }
    const tables = element("div");
    tables.id = "tables";
    tables.appendChild(operationTable("+", model.join));
    tables.appendChild(operationTable("*", model.meet));
    evidence.appendChild(tables);
    const assignment = element("p");
    assignment.id = "assignment";
    assignment.textContent = "Assignment: " +
        Object.entries(model.assignment).map(([name, value]) => `${name} = ${value}`).join(", ");
    evidence.appendChild(assignment);
    const side = model.conclusion;
    evidence.appendChild(element("p", `The conclusion fails: ${side.lhs} is ${side.lhs_element}, ` +
        `${side.rhs} is ${side.rhs_element}.`));
}

function showDerivation(steps) {
    evidence.appendChild(element("h2", `A derivation of ${steps.length} steps`));
    const list = element("ol");
    list.id = "steps";
    for (const step of steps) {
        const uses = step.uses.length ? ` from ${step.uses.join(", ")}` : "";
        list.appendChild(element("li", `${step.lhs} <= ${step.rhs}   (${step.rule}${uses})`));
    }
    evidence.appendChild(list);
}

function download(name, text, type) {
    const link = element("a", name);
    link.href = URL.createObjectURL(new Blob([text], {type}));
    link.download = name;
    downloads.appendChild(link);
    downloads.appendChild(document.createTextNode(" "));
}

function clear() {
    verdict.textContent = "";
    error.textContent = "";
    error.hidden = true;
    evidence.replaceChildren();
    picture.replaceChildren();
    downloads.replaceChildren();
}

function show(answer) {
    clear();
    window.lastAnswer = answer;
    if (answer.verdict === "error") {
        // As check writes it: the column, the message and its hint, then the caret under the text.
        const hint = answer.hint ? ` (hint: ${answer.hint})` : "";
        const where = answer.column ? `column ${answer.column}: ` : "";
        const lines = [`${where}error: ${answer.error}${hint}`];
        if (answer.column) lines.push(field.value, " ".repeat(answer.column - 1) + "^");
        verdict.textContent = "error";
        error.textContent = lines.join("\n");
        error.hidden = false;
        return;
    }
    verdict.textContent = `${answer.verdict}: ${answer.text}`;
    const document_ = answer.evidence;
    if (!document_) return;
    if (document_.countermodel) showCountermodel(document_.countermodel);
    else if (document_.derivation) showDerivation(document_.derivation);
    downloads.appendChild(document.createTextNode("Evidence: "));
    download("evidence.json", JSON.stringify(document_, null, 2) + "\n", "application/json");
    const files = answer.files || {};
    if (files.svg) picture.innerHTML = files.svg;
    for (const [extension, text] of Object.entries(files)) {
        if (extension !== "json") download(`evidence.${extension}`, text, "text/plain");
    }
}

function decide() {
    const sentence = field.value;
    if (!sentence.trim()) return;
    asked += 1;
    document.body.dataset.asked = String(asked);
    clear();
    status.textContent = "Deciding…";
    stopButton.disabled = false;
    worker.postMessage({id: asked, sentence});
}

function stop() {
    worker.terminate();
    asked += 1;
    document.body.dataset.asked = String(asked);
    stopButton.disabled = true;
    clear();
    verdict.textContent = "stopped";
    startWorker();
}

for (const example of kExamples) {
    const button = element("button", example);
    button.addEventListener("click", () => {
        field.value = example;
        decide();
    });
    document.getElementById("examples").appendChild(button);
}
decideButton.addEventListener("click", decide);
stopButton.addEventListener("click", stop);
field.addEventListener("keydown", (event) => {
    if (event.key === "Enter") decide();
});
startWorker();
