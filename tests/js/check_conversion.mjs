// node check_conversion.mjs FILE.root EXPECT.json
// Checks one converted run against what the conversion fixture computed from the run itself:
// the exact key list (names, cycles, classes, titles), every value of the trees "Header" and
// "EventInfo" (for long runs through per-entry digests), and every cell of every histogram,
// flows included, with its entries, sums, title and axes.
// EXPECT: { "keys": [[name, cycle, class, title], ...],
//           "header" / "events": { "title", "entries", "branches": [...],
//                                  "values": { branch: [entry 0, ...] }
//                                  or "digest": [per entry], "samples": [{ entry, n, ... }] },
//           "hists": [{ "name", "class", "title", "cycles", "ncells", "x", "y"?, "entries",
//                       "stats", "cells": [[cell, value]], "complete", "total", "nonzero",
//                       "hash" }] }
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, same, describe, finish } from './common.mjs';

const [file, expectPath] = process.argv.slice(2);
if (!existsSync(expectPath)) {
    console.log(`no ${expectPath}: the fixture was not written, check skipped`);
    process.exit(77);
}
const expect = JSON.parse(readFileSync(expectPath, 'utf8'));
const { openFile, treeProcess, TSelector } = await loadJsroot();

// A fault repeated over many entries or cells is reported a few times, then counted.
const counts = new Map();
function report(kind, msg) {
    const n = (counts.get(kind) ?? 0) + 1;
    counts.set(kind, n);
    if (n <= 8) fail(msg);
}
function summarise() {
    for (const [kind, n] of counts) if (n > 8) fail(`${kind}: ${n} mismatches in all`);
}

// FNV-1a over bytes, as the fixture computes it.
function fnv(h, bytes) {
    for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
    return h;
}
const FNV_BASIS = 2166136261;

function toArray(v) {
    if (Array.isArray(v) || ArrayBuffer.isView(v)) return v;
    if (v && typeof v === 'object') {
        const keys = Object.keys(v).filter(k => /^\d+$/.test(k));
        return keys.sort((a, b) => a - b).map(k => v[k]);
    }
    return [];
}

let f;
try {
    f = await openFile(file);
} catch (e) {
    fail(`openFile: ${e}`);
    finish(file);
}

// Keys: every cycle, in the order of the file's key list.
const keys = f.fKeys.filter(k => k.fName !== 'StreamerInfo' || k.fClassName !== 'TList');
if (keys.length !== expect.keys.length) fail(`${keys.length} keys, expected ${expect.keys.length}`);
expect.keys.forEach(([name, cycle, cls, title], i) => {
    const k = keys[i];
    if (!k) return;
    if (k.fName !== name || k.fCycle !== cycle || k.fClassName !== cls || k.fTitle !== title)
        report('keys', `key ${i}: ${k.fName};${k.fCycle} ${k.fClassName} "${k.fTitle}", expected ${name};${cycle} ${cls} "${title}"`);
});

async function readTree(want, name) {
    let tree;
    try {
        tree = await f.readObject(name);
    } catch (e) {
        fail(`${name}: readObject failed: ${e}`);
        return null;
    }
    if (!tree || tree._typename !== 'TTree') {
        fail(`${name}: not a TTree`);
        return null;
    }
    if (tree.fName !== name || tree.fTitle !== want.title) fail(`${name}: name "${tree.fName}", title "${tree.fTitle}"`);
    if (tree.fEntries !== want.entries) fail(`${name}: fEntries ${tree.fEntries}, expected ${want.entries}`);
    const branches = tree.fBranches.arr;
    if (branches.length !== want.branches.length)
        fail(`${name}: ${branches.length} branches, expected ${want.branches.length}`);
    want.branches.forEach((wb, i) => {
        const b = branches[i];
        if (!b) return;
        const leaf = b.fLeaves.arr[0];
        const got = [b.fName, b._typename, b.fTitle, leaf?._typename, b.fClassName ?? ''];
        const exp = [wb.name, wb.class, wb.title, wb.leaf, wb.classname];
        if (!same(got, exp)) fail(`${name}: branch ${i} is ${describe(got)}, expected ${describe(exp)}`);
        if (b.fEntries !== want.entries) fail(`${name}.${wb.name}: fEntries ${b.fEntries}, expected ${want.entries}`);
    });
    return tree;
}

// Runs over every entry; visit(entry, values) sees the values of the named branches.
async function eachEntry(tree, names, visit) {
    const selector = new TSelector();
    for (const n of names) selector.addBranch(n);
    let entry = 0;
    selector.Process = function () {
        visit(entry, this.tgtobj);
        ++entry;
    };
    if (tree.fEntries > 0) await treeProcess(tree, selector);
    return entry;
}

async function checkValues(name, want) {
    const tree = await readTree(want, name);
    if (!tree) return;
    const names = want.branches.map(b => b.name);
    let done;
    if (want.values) {
        done = await eachEntry(tree, names, (entry, obj) => {
            for (const n of names) {
                const w = want.values[n][entry];
                if (!same(obj[n], w)) report(`${name}.${n}`, `${name}: entry ${entry} ${n} = ${describe(obj[n])}, expected ${describe(w)}`);
            }
        });
    } else {
        // Per entry: FNV-1a over n, the 256 ADC values (16 bits each), TDCTime and Temp
        // (8 bytes each), all little-endian.
        const bytes = new Uint8Array(4 + 2 * 256 + 16);
        const view = new DataView(bytes.buffer);
        const samples = new Map(want.samples.map(s => [s.entry, s]));
        done = await eachEntry(tree, names, (entry, obj) => {
            const adc = toArray(obj.ADC);
            if (adc.length !== 256) report(`${name}.ADC`, `${name}: entry ${entry} holds ${adc.length} ADC values`);
            view.setUint32(0, obj.n >>> 0, true);
            for (let i = 0; i < 256; ++i) view.setUint16(4 + 2 * i, adc[i] ?? 0, true);
            view.setFloat64(516, obj.TDCTime, true);
            view.setFloat64(524, obj.Temp, true);
            const h = fnv(FNV_BASIS, bytes);
            if (h !== want.digest[entry]) report(`${name}.digest`, `${name}: entry ${entry} digest ${h}, expected ${want.digest[entry]} (n ${obj.n}, TDCTime ${obj.TDCTime}, Temp ${obj.Temp})`);
            const s = samples.get(entry);
            if (s)
                for (const n of names)
                    if (!same(obj[n], s[n])) fail(`${name}: entry ${entry} ${n} = ${describe(obj[n])}, expected ${describe(s[n])}`);
        });
    }
    if (done !== want.entries) fail(`${name}: ${done} entries read, expected ${want.entries}`);
}

function checkAxis(where, axis, want) {
    if (!axis) return fail(`${where}: no axis`);
    if (axis.fNbins !== want.nbins || axis.fXmin !== want.xmin || axis.fXmax !== want.xmax)
        fail(`${where}: ${axis.fNbins} bins over ${axis.fXmin}..${axis.fXmax}, expected ${want.nbins} over ${want.xmin}..${want.xmax}`);
    if (toArray(axis.fXbins).length !== 0) fail(`${where}: variable bin edges`);
}

async function checkHist(want, cycle) {
    const where = `${want.name};${cycle}`;
    let h;
    try {
        h = await f.readObject(where);
    } catch (e) {
        return fail(`${where}: readObject failed: ${e}`);
    }
    if (!h) return fail(`${where}: not read`);
    if (h._typename !== want.class) fail(`${where}: class ${h._typename}, expected ${want.class}`);
    if (h.fName !== want.name || h.fTitle !== want.title) fail(`${where}: name "${h.fName}", title "${h.fTitle}", expected title "${want.title}"`);
    checkAxis(`${where} x axis`, h.fXaxis, want.x);
    if (want.y) checkAxis(`${where} y axis`, h.fYaxis, want.y);
    if (h.fEntries !== want.entries) fail(`${where}: fEntries ${h.fEntries}, expected ${want.entries}`);
    const statNames = ['fTsumw', 'fTsumw2', 'fTsumwx', 'fTsumwx2', 'fTsumwy', 'fTsumwy2', 'fTsumwxy'];
    want.stats.forEach((v, i) => {
        if (h[statNames[i]] !== v) fail(`${where}: ${statNames[i]} ${h[statNames[i]]}, expected ${v}`);
    });
    // Only weight-1 fills and set contents: no per-cell errors are kept.
    if (toArray(h.fSumw2).length !== 0) fail(`${where}: fSumw2 holds ${toArray(h.fSumw2).length} values`);
    if (h.fMaximum !== -1111 || h.fMinimum !== -1111) fail(`${where}: fMaximum ${h.fMaximum}, fMinimum ${h.fMinimum}`);

    const cells = h.fArray;
    if (h.fNcells !== want.ncells || !cells || cells.length !== want.ncells)
        return fail(`${where}: fNcells ${h.fNcells}, ${cells?.length} cells, expected ${want.ncells}`);
    const listed = new Map(want.cells.map(([c, v]) => [c, v]));
    const bytes = new Uint8Array(12);
    const view = new DataView(bytes.buffer);
    let total = 0, nonzero = 0, hash = FNV_BASIS;
    for (let i = 0; i < cells.length; ++i) {
        const v = cells[i];
        const w = listed.get(i);
        if (w !== undefined) {
            if (v !== w) report(`${where} cells`, `${where}: cell ${i} = ${v}, expected ${w}`);
        } else if (want.complete && v !== 0) {
            report(`${where} cells`, `${where}: cell ${i} = ${v}, expected 0`);
        }
        if (v !== 0) {
            ++nonzero;
            total += v;
            view.setUint32(0, i, true);
            view.setFloat64(4, v, true);
            hash = fnv(hash, bytes);
        }
    }
    if (total !== want.total || nonzero !== want.nonzero)
        fail(`${where}: cells sum to ${total} over ${nonzero} nonzero cells, expected ${want.total} over ${want.nonzero}`);
    else if (hash !== want.hash) fail(`${where}: cell digest ${hash}, expected ${want.hash}`);
}

await checkValues('Header', expect.header);
await checkValues('EventInfo', expect.events);
let nhist = 0;
for (const want of expect.hists)
    for (const cycle of want.cycles) {
        await checkHist(want, cycle);
        ++nhist;
    }
summarise();
finish(`${file}: ${keys.length} keys, ${expect.events.entries} events, ${nhist} histogram cycles`);
