// node jsroot_pair.mjs JSROOT_MAIN pair.root OUT.svg: JSROOT's own drawing (makeSVG) of the
// canvas "pair" that quindle_pictures wrote; any console message of JSROOT fails it.
import { writeFileSync, renameSync } from 'node:fs';

const [main, file, out] = process.argv.slice(2);
const said = [];
for (const k of ['log', 'warn', 'error', 'info']) {
    const orig = console[k].bind(console);
    console[k] = (...args) => {
        said.push(args.map(String).join(' '));
        orig(...args);
    };
}
const { openFile, makeSVG } = await import(main);
const f = await openFile(file);
const c = await f.readObject('pair');
const svg = await makeSVG({ object: c, width: c.fCw, height: c.fCh });
if (!svg.startsWith('<svg') || said.length) {
    process.stderr.write(`jsroot_pair: no clean SVG of ${file}\n`);
    process.exit(1);
}
writeFileSync(out + '.part', svg);
renameSync(out + '.part', out);
