// The zip of a run's files, named after the font: a Debian font's .gz and
// then its kind's extension come off (maru14.pcf.gz gives maru14-kelmu.zip),
// and no more, since a name may hold dots of its own (Foo.Bar.ttf).
'use strict';

function zipName(fontName) {
  const base = fontName.replace(/\.gz$/i, '').replace(/\.[^.]*$/, '');
  return (base || 'kelmu') + '-kelmu.zip';
}

if (typeof module !== 'undefined') module.exports = { zipName };
