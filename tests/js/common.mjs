// Shared by the JSROOT checks: loads JSROOT, counts every console message it prints (JSROOT
// reports problems only through the console) and compares values.

export const problems = [];
const seen = [];
for (const k of ['log', 'warn', 'error', 'info']) {
    const orig = console[k].bind(console);
    console[k] = (...args) => {
        const text = args.map(String).join(' ');
        // JSROOT's note on a slow drawing (a loaded machine) says nothing about the file.
        if (!/^Canvas \S+ drawing took [0-9.]+s$/.test(text)) seen.push(text);
        orig(...args);
    };
}

export async function loadJsroot() {
    const main = process.env.JSROOT_MAIN;
    if (!main) {
        console.error('JSROOT_MAIN is not set');
        process.exit(77);
    }
    return import(main);
}

export function fail(msg) {
    problems.push(msg);
}

export function get(obj, path) {
    let o = obj;
    for (const part of path.split('.')) {
        if (o === undefined || o === null) return undefined;
        o = o[part];
    }
    return o;
}

function asArray(v) {
    if (Array.isArray(v)) return v;
    if (ArrayBuffer.isView(v)) return Array.from(v);
    if (v && typeof v === 'object') {
        // std::vector entries may arrive as index-keyed objects
        const keys = Object.keys(v).filter(k => /^\d+$/.test(k));
        if (keys.length === Object.keys(v).length) return keys.sort((a, b) => a - b).map(k => v[k]);
    }
    return null;
}

export function same(a, b) {
    if (b === null) return a === null || a === undefined || Number.isNaN(a);
    if (Array.isArray(b)) {
        const arr = asArray(a);
        if (!arr || arr.length !== b.length) return false;
        return b.every((x, i) => same(arr[i], x));
    }
    if (typeof b === 'number') return typeof a === 'number' && (a === b || (Number.isNaN(a) && Number.isNaN(b)));
    return a === b;
}

export function describe(v) {
    const arr = asArray(v);
    const s = JSON.stringify(arr ?? v);
    return s && s.length > 300 ? s.slice(0, 300) + '...' : s;
}

// Plain data of an object, cycles and references cut, for comparing two reads of it.
export function plain(v, seen = new Set()) {
    if (ArrayBuffer.isView(v)) return Array.from(v);
    if (v === null || typeof v !== 'object') return v;
    if (seen.has(v)) return '<ref>';
    seen.add(v);
    if (Array.isArray(v)) return v.map(x => plain(x, seen));
    const out = {};
    for (const k of Object.keys(v).sort()) if (typeof v[k] !== 'function') out[k] = plain(v[k], seen);
    return out;
}

// Every entry of a tree as one JSON text per entry of the given branches (all by default).
export async function treeRows(jsroot, tree, names = tree.fBranches.arr.map(b => b.fName)) {
    const sel = new jsroot.TSelector();
    for (const n of names) sel.addBranch(n);
    const rows = [];
    sel.Process = function () {
        rows.push(JSON.stringify(names.map(n => plain(this.tgtobj[n]))));
    };
    await jsroot.treeProcess(tree, sel);
    return rows;
}

// The object what from both files, or null (failed) when either cannot be read.
export async function readBoth(before, after, what) {
    let a, b;
    try {
        a = await before.readObject(what);
        b = await after.readObject(what);
    } catch (e) {
        fail(`${what}: readObject failed: ${e}`);
        return null;
    }
    if (!a || !b) {
        fail(`${what}: not read ${!b ? 'after' : 'before'} the update`);
        return null;
    }
    return [a, b];
}

// Opens a file, or ends the check (as failed, naming what) when JSROOT cannot.
export async function openOrFinish(jsroot, path, what) {
    try {
        return await jsroot.openFile(path);
    } catch (e) {
        fail(`openFile ${path}: ${e}`);
        finish(what);
    }
}

// Ends the check: any console message or problem fails it.
export function finish(what) {
    if (seen.length) fail(`JSROOT printed ${seen.length} message(s)`);
    if (problems.length) {
        for (const p of problems) console.error('FAIL: ' + p);
        process.exit(1);
    }
    process.stdout.write(`ok: ${what}\n`);
    process.exit(0);
}
