// node check_spy.mjs FILE.root|URL EVENTS: quindle-spy's histograms and canvas as JSROOT reads
// them, after EVENTS generated events were watched: the common mode once per event, one
// entry per cluster in the hit map, charge and size alike, the clustering's cuts (seed 10,
// neighbour 5) as lines on the S/N, and JSROOT's SVG of the nine pads without any message.
import { existsSync } from 'node:fs';
import { loadJsroot, fail, finish } from './common.mjs';

const [file, eventsText] = process.argv.slice(2);
if (!/^https?:/.test(file) && !existsSync(file)) {
    console.log(`no ${file}: the fixture was not written, check skipped`);
    process.exit(77);
}
const events = Number(eventsText);
const { openFile, makeSVG } = await loadJsroot();
const names = ['spy_signal', 'spy_clusters', 'spy_sn', 'spy_hitmap', 'spy_charge', 'spy_size',
               'spy_noise', 'spy_cmmd0', 'spy_cmmd1', 'spy_pedestals'];
const h = {};
let c;
try {
    const f = await openFile(file);
    for (const n of names) h[n] = await f.readObject(n);
    c = await f.readObject('spy');
} catch (e) {
    fail(`reading: ${e}`);
    finish(file);
}
for (const n of names)
    if (!h[n] || h[n]._typename !== 'TH1D') fail(`${n}: ${h[n]?._typename}, expected TH1D`);
for (const n of ['spy_cmmd0', 'spy_cmmd1'])
    if (h[n]?.fEntries !== events) fail(`${n}: ${h[n]?.fEntries} entries, expected ${events}`);
const clusters = h.spy_hitmap?.fEntries;
if (!(clusters > 0)) fail(`hit map: ${clusters} entries`);
for (const n of ['spy_charge', 'spy_size'])
    if (h[n]?.fEntries !== clusters) fail(`${n}: ${h[n]?.fEntries} entries, the hit map ${clusters}`);
const cuts = h.spy_sn?.fFunctions?.arr ?? [];
for (const [name, value] of [['seed_cut', 10], ['neighbour_cut', 5]]) {
    const fn = cuts.find(x => x.fName === name);
    if (!fn || fn._typename !== 'TF1') fail(`S/N: no TF1 ${name}`);
    else if (fn.fParams?.fParameters?.[0] !== value && fn.fFormula?.fClingParameters?.[0] !== value)
        fail(`${name}: ${JSON.stringify(fn.fParams ?? fn.fFormula?.fClingParameters)}, expected ${value}`);
}
if (!c || c._typename !== 'TCanvas') fail(`spy: ${c?._typename}, expected TCanvas`);
else {
    const pads = c.fPrimitives?.arr ?? [];
    if (pads.length !== 9) fail(`${pads.length} pads, expected 9`);
    let svg = '';
    try {
        svg = await makeSVG({ object: c, width: 1050, height: 800 });
    } catch (e) {
        fail(`makeSVG: ${e}`);
    }
    if (!svg.startsWith('<svg')) fail('makeSVG gave no SVG');
}
finish(`${file}: the spy's histograms and canvas`);
