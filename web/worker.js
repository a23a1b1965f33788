// Decides sentences off the page's thread, so that the page stays live; the page stops a long
// decision by ending this worker and starting another.
importScripts("decider.js");

const ready = createDecider();

onmessage = async (message) => {
    const decider = await ready;
    const pointer = decider.ccall("webDecide", "number", ["string"], [message.data.sentence]);
    const answer = JSON.parse(decider.UTF8ToString(pointer));
    decider._free(pointer);
    postMessage({id: message.data.id, answer});
};
postMessage({ready: false});
ready.then(() => postMessage({ready: true}));
