// dump_adc.mjs FILE.root OUT: the EventInfo tree's ADC vectors, read by JSROOT, written to OUT
// as raw little-endian 16-bit values, 256 per event, for the Python example's check.
import { loadJsroot, fail, finish } from './common.mjs';
import { writeFileSync } from 'node:fs';

const { openFile, treeProcess, TSelector } = await loadJsroot();
const [file, out] = process.argv.slice(2);
const f = await openFile(file);
const tree = await f.readObject('EventInfo');
const rows = [];
const selector = new TSelector();
selector.addBranch('ADC');
selector.Process = function () {
    const adc = Array.from(this.tgtobj.ADC);
    if (adc.length !== 256) fail(`entry ${rows.length}: ${adc.length} ADC values`);
    rows.push(adc);
};
if (tree.fEntries > 0) await treeProcess(tree, selector);
if (rows.length !== tree.fEntries) fail(`${rows.length} entries read of ${tree.fEntries}`);
writeFileSync(out, new Uint16Array(rows.flat()));
finish(`${rows.length} events of ADC values`);
