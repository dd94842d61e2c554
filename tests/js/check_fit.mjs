// node check_fit.mjs FILE.root EXPECT.json: every fitted function is read back with the values
// rootlite computed (parameters, errors, names, chi-square, degrees of freedom, saved points),
// and a histogram with a drawable fit is drawn by JSROOT with the fitted curve, which JSROOT
// evaluates from the stored formula to rootlite's values.
import { existsSync, readFileSync } from 'node:fs';
import { loadJsroot, fail, get, same, describe, finish } from './common.mjs';

const [file, expectPath] = process.argv.slice(2);
if (!existsSync(expectPath)) {
    console.log(`no ${expectPath}: the fixture was not written, check skipped`);
    process.exit(77);
}
const expect = JSON.parse(readFileSync(expectPath, 'utf8'));
const { openFile, makeSVG } = await loadJsroot();

function check(name, what, got, want) {
    if (!same(got, want)) fail(`${name}: ${what} = ${describe(got)}, expected ${describe(want)}`);
}

let f;
try {
    f = await openFile(file);
} catch (e) {
    fail(`openFile: ${e}`);
    finish(file);
}
for (const [hname, w] of Object.entries(expect)) {
    const h = await f.readObject(hname);
    const funcs = get(h, 'fFunctions.arr') ?? [];
    if (w.skipped) {
        if (!h || h.fEntries !== 1 || funcs.length !== 0)
            fail(`${hname}: expected a histogram of 1 entry with an empty list, got ${describe(funcs)}`);
        continue;
    }
    if (funcs.length !== 1) {
        fail(`${hname}: ${funcs.length} functions, expected 1`);
        continue;
    }
    const fn = funcs[0];
    check(hname, '_typename', fn._typename, 'TF1');
    check(hname, 'fName', fn.fName, w.name);
    check(hname, 'fTitle', fn.fTitle, 'gaus');
    check(hname, 'fFormula.fFormula', get(fn, 'fFormula.fFormula'), w.formula);
    check(hname, 'fFormula.fClingParameters', get(fn, 'fFormula.fClingParameters'), w.params);
    const names = (get(fn, 'fFormula.fParams') ?? []).map(p => [p.first, p.second]);
    names.sort((a, b) => a[1] - b[1]);
    check(hname, 'fFormula.fParams', names.map(p => p[0]), w.names);
    check(hname, 'fParErrors', fn.fParErrors, w.errors);
    check(hname, 'fChisquare', fn.fChisquare, w.chisquare);
    check(hname, 'fNDF', fn.fNDF, w.ndf);
    check(hname, 'fNpfits', fn.fNpfits, w.npfits);
    check(hname, 'fXmin', fn.fXmin, w.xmin);
    check(hname, 'fXmax', fn.fXmax, w.xmax);
    check(hname, 'fSave', fn.fSave, w.save);
    check(hname, 'kNotDraw bit', (fn.fBits & (1 << 9)) === 0, w.drawn);
    if (!w.drawn) continue;

    let svg = '';
    try {
        svg = await makeSVG({ object: h, option: '', width: 600, height: 400 });
    } catch (e) {
        fail(`${hname}: makeSVG failed: ${e}`);
        continue;
    }
    // The fit is a red line (colour 2) of width 2 over the blue histogram, one point per step
    // of the function's 100.
    const curve = (svg.match(/<path [^>]*>/g) ?? []).find(p => /stroke: red; stroke-width: 2;/.test(p));
    if (!curve) fail(`${hname}: no red curve of width 2 in the drawing`);
    else {
        const steps = (curve.match(/[hlv]/g) ?? []).length;
        if (steps < 90) fail(`${hname}: the curve has ${steps} steps: ${curve.slice(0, 200)}`);
    }
    if (typeof fn.evalPar !== 'function') fail(`${hname}: JSROOT did not evaluate the formula`);
    else
        for (const [x, y] of w.at) {
            const v = fn.evalPar(x);
            if (!(Math.abs(v - y) <= 1e-9 * Math.abs(y))) fail(`${hname}: JSROOT's value at ${x} is ${v}, ours ${y}`);
        }
}
finish(`${file}: ${Object.keys(expect).length} fitted histograms`);
