// node check_objects.mjs FILE.root EXPECT.json
// EXPECT: { "keys": [[name, cycle, class, title], ...], "dirs"?: { path: [keys] },
//           "objects": [{ "read": "name;cycle", "typename": "TH1F", "fields": { "path": value } }] }
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, get, same, describe, finish } from './common.mjs';

const [file, expectPath] = process.argv.slice(2);
if (!existsSync(expectPath)) {
    console.log(`no ${expectPath}: the fixture was not written, check skipped`);
    process.exit(77);
}
const expect = JSON.parse(readFileSync(expectPath, 'utf8'));
const { openFile } = await loadJsroot();

let f;
try {
    f = await openFile(file);
} catch (e) {
    fail(`openFile: ${e}`);
    finish(file);
}

const keys = f.fKeys.filter(k => k.fName !== 'StreamerInfo' || k.fClassName !== 'TList');
const want = expect.keys;
if (keys.length !== want.length) fail(`${keys.length} keys, expected ${want.length}`);
want.forEach(([name, cycle, cls, title], i) => {
    const k = keys[i];
    if (!k) return;
    if (k.fName !== name || k.fCycle !== cycle || k.fClassName !== cls || k.fTitle !== title)
        fail(`key ${i}: ${k.fName};${k.fCycle} ${k.fClassName} "${k.fTitle}", expected ${name};${cycle} ${cls} "${title}"`);
});

// Subdirectories' keys, when listed: { "dirs": { "path": [[name, cycle, class, title], ...] } }
for (const [path, dirKeys] of Object.entries(expect.dirs ?? {})) {
    let d;
    try {
        d = await f.readDirectory(path);
    } catch (e) {
        fail(`${path}: readDirectory failed: ${e}`);
        continue;
    }
    const got = d?.fKeys ?? [];
    if (got.length !== dirKeys.length) fail(`${path}: ${got.length} keys, expected ${dirKeys.length}`);
    dirKeys.forEach(([name, cycle, cls, title], i) => {
        const k = got[i];
        if (!k || k.fName !== name || k.fCycle !== cycle || k.fClassName !== cls || k.fTitle !== title)
            fail(`${path} key ${i}: ${k?.fName};${k?.fCycle} ${k?.fClassName} "${k?.fTitle}", expected ${name};${cycle} ${cls} "${title}"`);
    });
}

for (const o of expect.objects) {
    let obj;
    try {
        obj = await f.readObject(o.read);
    } catch (e) {
        fail(`${o.read}: readObject failed: ${e}`);
        continue;
    }
    if (!obj) {
        fail(`${o.read}: not read`);
        continue;
    }
    if (obj._typename !== o.typename) fail(`${o.read}: class ${obj._typename}, expected ${o.typename}`);
    for (const [path, value] of Object.entries(o.fields)) {
        const got = get(obj, path);
        if (!same(got, value)) fail(`${o.read}: ${path} = ${describe(got)}, expected ${describe(value)}`);
    }
}
finish(`${file}: ${want.length} keys, ${expect.objects.length} objects`);
