// node check_update_copy.mjs BEFORE.root AFTER.root EXPECT.json NAME
// AFTER is a copy of BEFORE (a file written by ROOT) that was opened in "UPDATE" and given new
// objects. EXPECT[NAME] = { "added": [{ "read", "typename", "fields": { "path": value } }],
//                           "entries": [{ "read", "branch", "values": [...] }],
//                           "unreadable": { "name;cycle": "why JSROOT cannot read it, even
//                                           from BEFORE" } }.
// Every key of BEFORE, in every directory, is still there with its class and title and reads
// the same (trees entry by entry); the keys AFTER has beyond those are exactly the added ones.
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, get, same, describe, finish, plain, treeRows, openOrFinish, readBoth } from './common.mjs';

const [beforePath, afterPath, expectPath, name] = process.argv.slice(2);
if (!existsSync(afterPath)) {
    console.log(`no ${afterPath}: the fixture was not written, check skipped`);
    process.exit(77);
}
const expect = JSON.parse(readFileSync(expectPath, 'utf8'))[name];
if (!expect) {
    fail(`${expectPath} has nothing for ${name}`);
    finish(afterPath);
}
const jsroot = await loadJsroot();
const before = await openOrFinish(jsroot, beforePath, afterPath);
const after = await openOrFinish(jsroot, afterPath, afterPath);

const isDir = k => k.fClassName === 'TDirectory' || k.fClassName === 'TDirectoryFile';

// Every key of a file, directories walked: path;cycle -> key.
async function allKeys(file) {
    const out = new Map();
    async function walk(prefix, keys) {
        for (const k of keys) {
            if (!prefix && k.fName === 'StreamerInfo' && k.fClassName === 'TList') continue;
            const path = prefix + k.fName;
            out.set(`${path};${k.fCycle}`, k);
            if (isDir(k)) {
                const dir = await file.readObject(path, k.fCycle).catch(e => fail(`${path}: ${e}`));
                if (dir) await walk(path + '/', dir.fKeys);
            }
        }
    }
    await walk('', file.fKeys);
    return out;
}

const old = await allKeys(before), now = await allKeys(after);
let compared = 0, trees = 0;
for (const [what, k] of old) {
    const n = now.get(what);
    if (!n) {
        fail(`${what}: missing after the update`);
        continue;
    }
    if (n.fClassName !== k.fClassName || n.fTitle !== k.fTitle)
        fail(`${what}: ${n.fClassName} "${n.fTitle}" after the update, ${k.fClassName} "${k.fTitle}" before`);
    if (isDir(k) || expect.unreadable?.[what]) continue;
    const pair = await readBoth(before, after, what);
    if (!pair) continue;
    const [a, b] = pair;
    if (k.fClassName === 'TTree' && (a.fEntries !== b.fEntries || a.fEntries === 0)) {
        if (a.fEntries !== b.fEntries) fail(`${what}: ${b.fEntries} entries after the update, ${a.fEntries} before`);
    } else if (k.fClassName === 'TTree') {
        const ra = await treeRows(jsroot, a), rb = await treeRows(jsroot, b);
        if (ra.length !== rb.length) fail(`${what}: ${rb.length} entries after the update, ${ra.length} before`);
        const diff = ra.findIndex((row, i) => row !== rb[i]);
        if (diff >= 0) fail(`${what}: entry ${diff} differs after the update`);
        ++trees;
    } else if (JSON.stringify(plain(a)) !== JSON.stringify(plain(b))) {
        fail(`${what}: reads differently after the update`);
    }
    ++compared;
}

const added = [...now.keys()].filter(w => !old.has(w)).sort();
const wanted = expect.added.map(o => o.read).sort();
if (JSON.stringify(added) !== JSON.stringify(wanted))
    fail(`keys added: ${JSON.stringify(added)}, expected ${JSON.stringify(wanted)}`);

for (const o of expect.added) {
    const obj = await after.readObject(o.read).catch(e => fail(`${o.read}: ${e}`));
    if (!obj) {
        fail(`${o.read}: not read`);
        continue;
    }
    if (obj._typename !== o.typename) fail(`${o.read}: class ${obj._typename}, expected ${o.typename}`);
    for (const [path, value] of Object.entries(o.fields ?? {})) {
        const got = get(obj, path);
        if (!same(got, value)) fail(`${o.read}: ${path} = ${describe(got)}, expected ${describe(value)}`);
    }
}
for (const e of expect.entries ?? []) {
    const tree = await after.readObject(e.read).catch(err => fail(`${e.read}: ${err}`));
    if (!tree) {
        fail(`${e.read}: not read`);
        continue;
    }
    const rows = (await treeRows(jsroot, tree, [e.branch])).map(r => JSON.parse(r)[0]);
    if (!same(rows, e.values)) fail(`${e.read}: ${e.branch} = ${describe(rows)}, expected ${describe(e.values)}`);
}
if (compared === 0) fail('no earlier object compared');
finish(`${afterPath}: ${compared} earlier objects (${trees} trees) read as before, ${added.length} added`);
