// node check_canvas.mjs FILE.root EXPECT.json: the canvas, its pads and what each holds, as
// JSROOT reads them, and JSROOT's own SVG of the canvas made without any message.
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, finish } from './common.mjs';

const [file, expectPath] = process.argv.slice(2);
if (!existsSync(expectPath)) {
    console.log(`no ${expectPath}: the fixture was not written, check skipped`);
    process.exit(77);
}
const expect = JSON.parse(readFileSync(expectPath, 'utf8'));
const { openFile, makeSVG } = await loadJsroot();

let c;
try {
    const f = await openFile(file);
    c = await f.readObject(expect.canvas);
} catch (e) {
    fail(`reading ${expect.canvas}: ${e}`);
    finish(file);
}
if (!c) fail(`${expect.canvas}: not read`);
else {
    if (c._typename !== 'TCanvas') fail(`class ${c._typename}, expected TCanvas`);
    if (c.fTitle !== expect.title) fail(`title "${c.fTitle}", expected "${expect.title}"`);
    if (c.fCw !== expect.width || c.fCh !== expect.height)
        fail(`size ${c.fCw} x ${c.fCh}, expected ${expect.width} x ${expect.height}`);
    const pads = c.fPrimitives?.arr ?? [];
    if (pads.length !== expect.pads.length) fail(`${pads.length} pads, expected ${expect.pads.length}`);
    expect.pads.forEach((want, i) => {
        const pad = pads[i];
        if (!pad) return;
        if (pad._typename !== 'TPad' || pad.fName !== want.name)
            fail(`pad ${i}: ${pad._typename} ${pad.fName}, expected TPad ${want.name}`);
        const obj = pad.fPrimitives?.arr?.find(o => o.fName === want.object);
        if (!obj) return fail(`${want.name}: no ${want.object} among its primitives`);
        if (obj._typename !== want.typename) fail(`${want.object}: ${obj._typename}, expected ${want.typename}`);
        const got = obj.fArray?.[want.bin];
        if (Math.abs(got - want.content) > 1e-9 * Math.max(1, Math.abs(want.content)))
            fail(`${want.object}: cell ${want.bin} = ${got}, expected ${want.content}`);
    });
    const fitted = pads[1]?.fPrimitives?.arr?.[0]?.fFunctions?.arr ?? [];
    if (!fitted.some(fn => fn._typename === 'TF1' && fn.fName === expect.function))
        fail(`pad 2: no fitted ${expect.function} in the histogram's functions`);
    let svg = '';
    try {
        svg = await makeSVG({ object: c, width: expect.width, height: expect.height });
    } catch (e) {
        fail(`makeSVG: ${e}`);
    }
    if (!svg.startsWith('<svg')) fail('makeSVG gave no SVG');
    // One nested picture per pad, each with its frame.
    const nested = (svg.match(/<svg /g) || []).length - 1;
    if (nested < expect.pads.length) fail(`SVG holds ${nested} pad pictures, expected ${expect.pads.length}`);
}
finish(`${file}: canvas with ${expect.pads.length} pads`);
