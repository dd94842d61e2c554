// node check_tree.mjs FILE.root EXPECT.json
// EXPECT: { "trees": [{ "name", "title", "entries",
//           "branches": [{ "name", "class", "title", "leaf", "variable", "classname"? }],
//           "values": { "branch": [value of entry 0, value of entry 1, ...] } }] }
// Reads every entry of every tree with JSROOT and compares every value; also checks the
// branch kinds and the basket bookkeeping that readers rely on.
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, same, describe, finish } from './common.mjs';

const [file, expectPath] = process.argv.slice(2);
if (!existsSync(expectPath)) {
    console.log(`no ${expectPath}: the fixture was not written, check skipped`);
    process.exit(77);
}
const expect = JSON.parse(readFileSync(expectPath, 'utf8'));
const { openFile, treeProcess, TSelector } = await loadJsroot();

let f;
try {
    f = await openFile(file);
} catch (e) {
    fail(`openFile: ${e}`);
    finish(file);
}

let checked = 0;
for (const want of expect.trees) {
    let tree;
    try {
        tree = await f.readObject(want.name);
    } catch (e) {
        fail(`${want.name}: readObject failed: ${e}`);
        continue;
    }
    if (!tree || tree._typename !== 'TTree') {
        fail(`${want.name}: not a TTree`);
        continue;
    }
    if (tree.fTitle !== want.title) fail(`${want.name}: title "${tree.fTitle}"`);
    if (tree.fEntries !== want.entries) fail(`${want.name}: fEntries ${tree.fEntries}, expected ${want.entries}`);
    const branches = tree.fBranches.arr;
    if (branches.length !== want.branches.length) fail(`${want.name}: ${branches.length} branches`);
    let totBytes = 0, zipBytes = 0;
    want.branches.forEach((wb, i) => {
        const b = branches[i];
        if (!b) return;
        const where = `${want.name}.${wb.name}`;
        if (b.fName !== wb.name || b._typename !== wb.class || b.fTitle !== wb.title)
            fail(`${where}: ${b._typename} ${b.fName} "${b.fTitle}"`);
        const leaf = b.fLeaves.arr[0];
        if (!leaf || leaf._typename !== wb.leaf || leaf.fName !== wb.name) fail(`${where}: leaf ${leaf?._typename}`);
        if ((b.fEntryOffsetLen > 0) !== wb.variable) fail(`${where}: fEntryOffsetLen ${b.fEntryOffsetLen}`);
        if (wb.classname !== undefined && b.fClassName !== wb.classname) fail(`${where}: fClassName ${b.fClassName}`);
        if (b.fEntries !== want.entries || b.fEntryNumber !== want.entries) fail(`${where}: fEntries ${b.fEntries}`);
        // fBasketEntry runs from 0 to the entry count, strictly increasing.
        const nb = b.fWriteBasket;
        if (b.fMaxBaskets < nb + 1) fail(`${where}: fMaxBaskets ${b.fMaxBaskets} < ${nb + 1}`);
        if (b.fBasketEntry[0] !== 0 || b.fBasketEntry[nb] !== want.entries) fail(`${where}: fBasketEntry ends`);
        for (let k = 1; k <= nb; ++k)
            if (!(b.fBasketEntry[k] > b.fBasketEntry[k - 1])) fail(`${where}: fBasketEntry not increasing at ${k}`);
        let zip = 0;
        for (let k = 0; k < nb; ++k) zip += b.fBasketBytes[k];
        if (zip !== b.fZipBytes) fail(`${where}: fZipBytes ${b.fZipBytes}, baskets ${zip}`);
        totBytes += b.fTotBytes;
        zipBytes += b.fZipBytes;
    });
    if (totBytes !== tree.fTotBytes || zipBytes !== tree.fZipBytes) fail(`${want.name}: tree byte totals`);

    const names = want.branches.map(b => b.name);
    const selector = new TSelector();
    for (const n of names) selector.addBranch(n);
    let entry = 0;
    selector.Process = function () {
        for (const n of names) {
            const w = want.values[n][entry];
            const got = this.tgtobj[n];
            if (!same(got, w)) fail(`${want.name}: entry ${entry} ${n} = ${describe(got)}, expected ${describe(w)}`);
        }
        ++entry;
    };
    if (want.entries > 0) await treeProcess(tree, selector);
    if (entry !== want.entries) fail(`${want.name}: ${entry} entries processed, expected ${want.entries}`);
    ++checked;
}
finish(`${file}: ${checked} trees`);
