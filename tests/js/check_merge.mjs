// node check_merge.mjs DIR
// A file made by quindle-merge, read by JSROOT: DIR/expect.json (written by the merge tests
// from the fills, worked out by hand) gives each histogram's cells (fArray), errors (fSumw2)
// and entries, a profile's entries and sums per cell, and every value of the merged tree.
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, same, describe, finish, openOrFinish, treeRows } from './common.mjs';

const [dir] = process.argv.slice(2);
const expectPath = `${dir}/expect.json`;
if (!existsSync(expectPath)) {
    console.log(`no ${expectPath}: the fixture was not written, check skipped`);
    process.exit(77);
}
const want = JSON.parse(readFileSync(expectPath, 'utf8'));
const jsroot = await loadJsroot();
const path = `${dir}/${want.file}`;
const f = await openOrFinish(jsroot, path, path);

const close = (a, b) => Math.abs(a - b) <= 1e-9 * (1 + Math.abs(b));
const allClose = (a, b) => a && a.length === b.length && b.every((x, i) => close(a[i], x));

for (const [name, h] of Object.entries(want.hists)) {
    const obj = await f.readObject(name).catch(e => fail(`${name}: ${e}`));
    if (!obj) continue;
    if (obj.fEntries !== h.entries) fail(`${name}: fEntries ${obj.fEntries}, expected ${h.entries}`);
    if (!allClose(Array.from(obj.fArray), h.array)) fail(`${name}: fArray ${describe(Array.from(obj.fArray))}`);
    if (!allClose(Array.from(obj.fSumw2 ?? []), h.sumw2)) fail(`${name}: fSumw2 ${describe(Array.from(obj.fSumw2 ?? []))}`);
}

const p = await f.readObject(want.profile.name).catch(e => fail(`${want.profile.name}: ${e}`));
if (p) {
    if (p._typename !== 'TProfile') fail(`${want.profile.name}: a ${p._typename}`);
    if (!allClose(Array.from(p.fBinEntries), want.profile.entries)) fail('profile: fBinEntries differ');
    if (!allClose(Array.from(p.fArray), want.profile.sums)) fail('profile: fArray differs');
}

const t = await f.readObject(want.tree.name).catch(e => fail(`${want.tree.name}: ${e}`));
if (t) {
    const names = ['i', 'x', 'v', 's'];
    const rows = await treeRows(jsroot, t, names);
    if (rows.length !== want.tree.i.length) fail(`tree: ${rows.length} entries, expected ${want.tree.i.length}`);
    rows.forEach((r, g) => {
        const got = JSON.parse(r);
        const exp = names.map(n => want.tree[n][g]);
        if (!same(got, exp)) fail(`tree entry ${g}: ${r}, expected ${JSON.stringify(exp)}`);
    });
}
finish(path);
