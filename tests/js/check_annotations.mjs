// node check_annotations.mjs FILE.root EXPECT.json: the legend, TLatex, line, arrow and pave
// of an annotated canvas as JSROOT reads them (labels, options, texts, coordinates, the
// legend's entries pointing at the drawn histograms), and JSROOT's SVG of the canvas showing
// the labels and texts, made without any message.
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, finish } from './common.mjs';

const [file, expectPath] = process.argv.slice(2);
if (!existsSync(expectPath)) {
    console.log(`no ${expectPath}: the fixture was not written, check skipped`);
    process.exit(77);
}
const want = JSON.parse(readFileSync(expectPath, 'utf8'));
const { openFile, makeSVG } = await loadJsroot();

const near = (a, b) => typeof a === 'number' && Math.abs(a - b) < 1e-6;
const kNDC = 1 << 14;

let c;
try {
    c = await (await openFile(file)).readObject(want.canvas);
} catch (e) {
    fail(`reading ${want.canvas}: ${e}`);
    finish(file);
}
const prims = c?.fPrimitives?.arr ?? [];
const byType = t => prims.filter(o => o._typename === t);
const hists = byType('TH1D');
if (hists.map(h => h.fName).join() !== want.legend.objects.join())
    fail(`histograms ${hists.map(h => h.fName)}, expected ${want.legend.objects}`);

const [leg] = byType('TLegend');
if (!leg) fail('no TLegend among the primitives');
else {
    const corners = [leg.fX1NDC, leg.fY1NDC, leg.fX2NDC, leg.fY2NDC];
    const wc = [want.legend.x1, want.legend.y1, want.legend.x2, want.legend.y2];
    if (!corners.every((v, i) => near(v, wc[i]))) fail(`legend corners ${corners}, expected ${wc}`);
    if (leg.fOption !== 'brNDC') fail(`legend option "${leg.fOption}"`);
    const entries = leg.fPrimitives?.arr ?? [];
    if (entries.length !== 1 + want.legend.entries.length) fail(`legend holds ${entries.length} entries`);
    if (entries[0]?.fLabel !== want.legend.header || entries[0]?.fOption !== 'h')
        fail(`legend header "${entries[0]?.fLabel}" (${entries[0]?.fOption}), expected "${want.legend.header}"`);
    want.legend.entries.forEach((e, i) => {
        const got = entries[i + 1];
        if (got?._typename !== 'TLegendEntry' || got.fLabel !== e.label || got.fOption !== e.option)
            fail(`entry ${i}: ${got?._typename} "${got?.fLabel}" "${got?.fOption}", expected "${e.label}" "${e.option}"`);
    });
    // The entries name the histograms drawn, as references to them.
    want.legend.objects.forEach((name, i) => {
        const obj = entries[i + 1]?.fObject;
        if (obj !== hists[i]) fail(`entry ${i} points at ${obj?.fName ?? obj}, expected the drawn ${name}`);
    });
    if (entries[3] && entries[3].fObject !== null) fail('the band entry points at an object');
}

const [latex] = byType('TLatex');
if (!latex) fail('no TLatex among the primitives');
else {
    if (latex.fTitle !== want.latex.text) fail(`latex text "${latex.fTitle}", expected "${want.latex.text}"`);
    if (!near(latex.fX, want.latex.x) || !near(latex.fY, want.latex.y)) fail(`latex at ${latex.fX}, ${latex.fY}`);
    if (!(latex.fBits & kNDC)) fail('latex not in NDC');
    if (!near(latex.fTextSize, want.latex.size) || latex.fTextAlign !== want.latex.align)
        fail(`latex size ${latex.fTextSize} align ${latex.fTextAlign}`);
}

const [line] = byType('TLine');
if (!line) fail('no TLine among the primitives');
else if (![line.fX1, line.fY1, line.fX2, line.fY2].every((v, i) => near(v, want.line[i])))
    fail(`line ${[line.fX1, line.fY1, line.fX2, line.fY2]}, expected ${want.line}`);

const [arrow] = byType('TArrow');
if (!arrow) fail('no TArrow among the primitives');
else {
    if (![arrow.fX1, arrow.fY1, arrow.fX2, arrow.fY2].every((v, i) => near(v, want.arrow.points[i])))
        fail(`arrow ${[arrow.fX1, arrow.fY1, arrow.fX2, arrow.fY2]}, expected ${want.arrow.points}`);
    if (arrow.fOption !== want.arrow.option || !near(arrow.fArrowSize, want.arrow.size))
        fail(`arrow "${arrow.fOption}" of size ${arrow.fArrowSize}`);
}

const [pave] = byType('TPaveText');
if (!pave) fail('no TPaveText among the primitives');
else {
    const corners = [pave.fX1NDC, pave.fY1NDC, pave.fX2NDC, pave.fY2NDC];
    if (!corners.every((v, i) => near(v, want.pave.corners[i]))) fail(`pave corners ${corners}`);
    const texts = (pave.fLines?.arr ?? []).map(t => t.fTitle);
    if (texts.join('|') !== want.pave.lines.join('|')) fail(`pave lines ${texts}, expected ${want.pave.lines}`);
}

let svg = '';
try {
    svg = await makeSVG({ object: c, width: want.width, height: want.height });
} catch (e) {
    fail(`makeSVG: ${e}`);
}
if (!svg.startsWith('<svg')) fail('makeSVG gave no SVG');
for (const text of [want.legend.header, ...want.legend.entries.map(e => e.label), ...want.pave.lines])
    if (!svg.includes(`>${text}<`)) fail(`the SVG does not show "${text}"`);
// JSROOT draws #mu as the Greek letter.
if (!svg.includes('\u03BC')) fail('the SVG shows no \u03BC for #mu');
finish(`${file}: legend, latex, line, arrow and pave`);
