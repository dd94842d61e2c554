// Draws the monitoring program's objects with JSROOT and redraws them whenever the program
// publishes a newer snapshot. A snapshot is read by its number, so a page never mixes two.
import { openFile, draw, redraw, cleanup } from '/jsroot/modules/main.mjs';

const text = (id, value) => {
   const e = document.getElementById(id);
   if (e) e.textContent = value;
};

// panels: [{ dom, items: [[name, option], ...] }]; the first item of a panel is drawn anew,
// the others over it.
export function follow(panels, period = 1000) {
   let shown = 0, busy = false;
   const history = [];
   async function step() {
      if (busy) return;
      busy = true;
      try {
         const answer = await fetch('/version', { cache: 'no-store' });
         const version = parseInt(await answer.text());
         if (version > 0 && version !== shown) {
            const file = await openFile(`/snap/${version}.root`);
            for (const p of panels) {
               const objs = [];
               for (const [name] of p.items)
                  objs.push(await file.readObject(name));
               if (p.items.length === 1)
                  await redraw(p.dom, objs[0], p.items[0][1]);
               else {
                  cleanup(p.dom);
                  for (let k = 0; k < objs.length; ++k)
                     await draw(p.dom, objs[k], p.items[k][1]);
               }
               for (let k = 0; k < objs.length; ++k)
                  text(`entries_${p.items[k][0]}`, objs[k].fEntries);
            }
            shown = version;
            text('version', version);
            const hits = document.getElementById('entries_spy_hitmap');
            if (hits) {
               history.push(hits.textContent);
               text('history', history.slice(-20).join(' '));
            }
            text('state', 'read at ' + new Date().toLocaleTimeString());
         }
      } catch (e) {
         text('state', 'cannot read the snapshot: ' + e.message);
      }
      busy = false;
   }
   step();
   setInterval(step, period);
}
