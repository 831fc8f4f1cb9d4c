// The page's -s and --hinting, by the command line's rules: a comma-separated
// list of whole pixel sizes from 4 to 64, each decimal digits without sign or
// leading zero, each named once; hinting font, auto or none, and only with
// sizes. The faults are the command line's own words.
'use strict';

const sizesFault = '-s takes sizes from 4 to 64, comma-separated, each once';
const hintingFault = '--hinting takes font, auto or none';
const hintings = ['font', 'auto', 'none'];

// { sizes: [n...] } in the order given, or { fault }. Blanks around the whole
// field are not part of it; blanks inside are, as on the command line.
function parseSizes(text) {
  const sizes = [];
  for (const entry of text.trim().split(',')) {
    if (!/^[1-9][0-9]?$/.test(entry)) return { fault: sizesFault };
    const size = Number(entry);
    if (size < 4 || size > 64 || sizes.includes(size)) return { fault: sizesFault };
    sizes.push(size);
  }
  return { sizes };
}

// What the run is given for the two fields: null where the sizes field is
// empty (the font's own strikes; the hinting choice is then not given, as it
// is only for sizes), { sizes, hinting } as the command line's -s and
// --hinting spell them, or { fault } naming what is wrong.
function outlineOptions(sizesText, hinting) {
  if (sizesText.trim() === '') return null;
  const parsed = parseSizes(sizesText);
  if (parsed.fault) return parsed;
  if (!hintings.includes(hinting)) return { fault: hintingFault };
  return { sizes: parsed.sizes.join(','), hinting };
}

if (typeof module !== 'undefined') module.exports = { parseSizes, outlineOptions, sizesFault, hintingFault };
