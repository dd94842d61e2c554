// check_soak.mjs JSROOT_MAIN FILE.root RUN.orv EVENTS: the soak run's ROOT file read back.
// The run holds the header and then EVENTS event blocks of 598 bytes (block word, size, the
// 590-byte payload), so its first and last events are read from its own bytes.
import { openSync, readSync, fstatSync } from 'node:fs';

const [, , jsrootMain, rootPath, runPath, eventsText] = process.argv;
const events = Number(eventsText);
const { openFile, treeProcess, TSelector } = await import(jsrootMain);
const problems = [];
const fail = msg => problems.push(msg);

function eventAt(fd, offset) {
    const b = Buffer.alloc(598);
    readSync(fd, b, 0, 598, offset);
    if (b.readUInt32LE(0) !== 0xCAFE0002) fail(`no event block at ${offset}`);
    const p = 8;
    const clock = b.readUInt32LE(p + 8), temp = b.readUInt16LE(p + 12);
    const adc = [];
    for (let i = 0; i < 128; ++i) adc.push(b.readUInt16LE(p + 46 + 2 * i));
    for (let i = 0; i < 128; ++i) adc.push(b.readUInt16LE(p + 334 + 2 * i));
    const integral = (clock >>> 16) << 16 >> 16, fraction = (clock & 0xFFFF) / 65535;
    const time = integral >= 0 ? 100 * (integral + fraction) : 100 * (integral - fraction);
    return { adc, time, temp: 0.12 * temp - 39.8 };
}

const fd = openSync(runPath, 'r');
const size = fstatSync(fd).size;
const header = size - 598 * events;
if (header !== 4192) fail(`run of ${size} bytes is not a header and ${events} event blocks`);
const first = eventAt(fd, header), last = eventAt(fd, size - 598);

const f = await openFile(rootPath);
const tree = await f.readObject('EventInfo');
if (tree.fEntries !== events) fail(`EventInfo holds ${tree.fEntries} entries, expected ${events}`);

async function entry(k) {
    const sel = new TSelector();
    for (const n of ['n', 'ADC', 'TDCTime', 'Temp']) sel.addBranch(n);
    let got = null;
    sel.Process = function () {
        got = { n: this.tgtobj.n, adc: Array.from(this.tgtobj.ADC), time: this.tgtobj.TDCTime, temp: this.tgtobj.Temp };
    };
    await treeProcess(tree, sel, { firstentry: k, numentries: 1 });
    return got;
}

for (const [k, want] of [[0, first], [events - 1, last]]) {
    const got = await entry(k);
    if (!got) { fail(`entry ${k} not read`); continue; }
    if (got.n !== k + 1) fail(`entry ${k}: n ${got.n}`);
    if (got.adc.length !== 256 || got.adc.some((v, i) => v !== want.adc[i])) fail(`entry ${k}: ADC differ from the run`);
    if (got.time !== want.time) fail(`entry ${k}: TDCTime ${got.time}, run ${want.time}`);
    if (Math.abs(got.temp - want.temp) > 1e-12) fail(`entry ${k}: Temp ${got.temp}, run ${want.temp}`);
}

const hdr = await f.readObject('Header');
let nev = null;
const hs = new TSelector();
hs.addBranch('NEvents');
hs.Process = function () { nev = this.tgtobj.NEvents; };
await treeProcess(hdr, hs);
if (nev !== events) fail(`Header NEvents ${nev}, expected ${events}`);

// Every event fills each channel's histogram once and the channel-200 map once.
for (const name of ['ADC_ch_0;2', 'ADC_ch_0;1', 'ADC_ch_255;2', 'ADCvsEv_%d;2']) {
    const h = await f.readObject(name);
    let total = 0;
    for (const v of h.fArray) total += v;
    if (h.fEntries !== events || total !== events) fail(`${name}: ${h.fEntries} entries, cells sum ${total}, expected ${events}`);
}

if (problems.length) {
    for (const p of problems) console.log('FAIL: ' + p);
    process.exit(1);
}
console.log(`JSROOT read ${rootPath}: ${events} entries, first and last match the run, histogram totals ${events}`);
