// node check_update.mjs UPDATED.root EXPECT.json
// EXPECT: { "before": "copy of the file before the update",
//           "added": [name, cycle, class, title],
//           "object": { "read", "typename", "fields": { "path": value } },
//           "trees": [names of trees whose every entry must read the same in both files] }
// The updated file holds every key of the copy, in order, and the added one after them; every
// earlier object reads the same in both files, and the added one has the expected fields.
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, get, same, describe, finish, plain, treeRows, openOrFinish, readBoth } from './common.mjs';

const [file, expectPath] = process.argv.slice(2);
if (!existsSync(expectPath)) {
    console.log(`no ${expectPath}: the fixture was not written, check skipped`);
    process.exit(77);
}
const expect = JSON.parse(readFileSync(expectPath, 'utf8'));
const jsroot = await loadJsroot();
const before = await openOrFinish(jsroot, expect.before, file), after = await openOrFinish(jsroot, file, file);

const keysOf = f => f.fKeys.filter(k => k.fName !== 'StreamerInfo' || k.fClassName !== 'TList');
const old = keysOf(before), now = keysOf(after);
if (now.length !== old.length + 1) fail(`${now.length} keys after the update, ${old.length} before`);
old.forEach((k, i) => {
    const n = now[i];
    if (!n || n.fName !== k.fName || n.fCycle !== k.fCycle || n.fClassName !== k.fClassName || n.fTitle !== k.fTitle)
        fail(`key ${i}: ${n?.fName};${n?.fCycle} after the update, ${k.fName};${k.fCycle} before`);
});
const [name, cycle, cls, title] = expect.added;
const last = now[now.length - 1];
if (!last || last.fName !== name || last.fCycle !== cycle || last.fClassName !== cls || last.fTitle !== title)
    fail(`last key ${last?.fName};${last?.fCycle} ${last?.fClassName} "${last?.fTitle}", expected ${name};${cycle} ${cls} "${title}"`);

let compared = 0;
for (const k of old) {
    const what = `${k.fName};${k.fCycle}`;
    const pair = await readBoth(before, after, what);
    if (!pair) continue;
    const [a, b] = pair;
    if (k.fClassName !== 'TTree' && JSON.stringify(plain(a)) !== JSON.stringify(plain(b)))
        fail(`${what}: reads differently after the update`);
    ++compared;
}

// Every entry of the trees, from both files.
for (const t of expect.trees) {
    const a = await treeRows(jsroot, await before.readObject(t)), b = await treeRows(jsroot, await after.readObject(t));
    if (a.length === 0) fail(`${t}: no entries`);
    if (a.length !== b.length) fail(`${t}: ${b.length} entries after the update, ${a.length} before`);
    const diff = a.findIndex((row, i) => row !== b[i]);
    if (diff >= 0) fail(`${t}: entry ${diff} differs after the update`);
}

const o = expect.object;
const obj = await after.readObject(o.read).catch(e => fail(`${o.read}: ${e}`));
if (!obj) fail(`${o.read}: not read`);
else {
    if (obj._typename !== o.typename) fail(`${o.read}: class ${obj._typename}`);
    for (const [path, value] of Object.entries(o.fields)) {
        const got = get(obj, path);
        if (!same(got, value)) fail(`${o.read}: ${path} = ${describe(got)}, expected ${describe(value)}`);
    }
}
finish(`${file}: ${compared} earlier keys read as before, ${name} added`);
