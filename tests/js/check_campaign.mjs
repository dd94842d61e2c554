// node check_campaign.mjs EXPECT.json
// Every ROOT file of a campaign opens in JSROOT without a message; its Header entry holds the
// run's number of events and its EventInfo tree that many entries, n counting 1, 2, ...
// EXPECT: [{ "file", "events" }, ...], the events from the generator's truth.
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, finish } from './common.mjs';

const [expectPath] = process.argv.slice(2);
if (!existsSync(expectPath)) {
    console.log(`no ${expectPath}: the campaign test did not run, check skipped`);
    process.exit(77);
}
const expect = JSON.parse(readFileSync(expectPath, 'utf8'));
const { openFile, treeProcess, TSelector } = await loadJsroot();

async function values(tree, branch) {
    const got = [];
    const selector = new TSelector();
    selector.addBranch(branch);
    selector.Process = function () {
        got.push(this.tgtobj[branch]);
    };
    if (tree.fEntries > 0) await treeProcess(tree, selector);
    return got;
}

if (expect.length === 0) fail('no files listed');
for (const { file, events } of expect) {
    try {
        const f = await openFile(file);
        const header = await f.readObject('Header');
        const nev = await values(header, 'NEvents');
        if (nev.length !== 1 || nev[0] !== events) fail(`${file}: NEvents ${JSON.stringify(nev)}, expected [${events}]`);
        const info = await f.readObject('EventInfo');
        if (info.fEntries !== events) fail(`${file}: EventInfo has ${info.fEntries} entries, expected ${events}`);
        const n = await values(info, 'n');
        if (n.length !== events || n.some((v, i) => v !== i + 1)) fail(`${file}: n is not 1..${events}`);
    } catch (e) {
        fail(`${file}: ${e}`);
    }
}
finish(`${expect.length} campaign files`);
