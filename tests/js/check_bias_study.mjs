// node check_bias_study.mjs bias_study.root RESULTS.txt: JSROOT reads the bias scan's results
// back with the values the study printed (the lines "bias V noise N mpv M ..."): each fit a
// TF1 of a C++ function with its MPV parameter, the graphs of noise and MPV against the bias
// with those points, and draws the first charge histogram with its fitted curve.
import { readFileSync } from 'node:fs';
import { loadJsroot, fail, get, describe, finish } from './common.mjs';

const [file, resultsPath] = process.argv.slice(2);
const results = readFileSync(resultsPath, 'utf8').trim().split('\n').map(line => {
    const w = line.trim().split(/\s+/);
    return { bias: +w[1], noise: +w[3], mpv: +w[5] };
});
const { openFile, makeSVG } = await loadJsroot();
const near = (a, b, tol) => typeof a === 'number' && Math.abs(a - b) <= tol;

let f;
try {
    f = await openFile(file);
} catch (e) {
    fail(`openFile: ${e}`);
    finish(file);
}
for (const [gname, key, tol] of [['noise_vs_bias', 'noise', 1e-4], ['mpv_vs_bias', 'mpv', 1e-3]]) {
    const g = await f.readObject(gname);
    if (!g || g.fNpoints !== results.length) {
        fail(`${gname}: ${describe(g?.fNpoints)} points, expected ${results.length}`);
        continue;
    }
    results.forEach((r, i) => {
        if (!near(g.fX[i], r.bias, 1e-9) || !near(g.fY[i], r[key], tol))
            fail(`${gname}: point ${i} (${g.fX[i]}, ${g.fY[i]}), expected (${r.bias}, ${r[key]})`);
    });
}
for (const r of results) {
    const fn = await f.readObject(`langaus_${r.bias}V`);
    if (!fn || fn._typename !== 'TF1') {
        fail(`langaus_${r.bias}V: ${describe(fn?._typename)}, expected a TF1`);
        continue;
    }
    const pars = get(fn, 'fParams.fParameters') ?? fn.fParams;
    if (!pars?.length || !near(pars[1], r.mpv, 1e-3))
        fail(`langaus_${r.bias}V: parameters ${describe(pars)}, MPV expected ${r.mpv}`);
    if (!(fn.fSave?.length >= 100))
        fail(`langaus_${r.bias}V: ${describe(fn.fSave?.length)} saved points`);
}
const h = await f.readObject(`charge_${results[0].bias}V`);
let svg = '';
try {
    svg = await makeSVG({ object: h, option: '', width: 600, height: 400 });
} catch (e) {
    fail(`makeSVG failed: ${e}`);
}
if (!(svg.match(/<path [^>]*>/g) ?? []).some(p => /stroke: red;/.test(p)))
    fail(`charge_${results[0].bias}V: no red fitted curve in JSROOT's drawing`);
finish(`${file}: ${results.length} runs`);
