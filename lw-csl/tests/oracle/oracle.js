// Renders every item of a CSL-JSON file through each given style with the
// reference processor and prints, per style and item, the bibliography entry
// and a first citation in the processor's HTML output form, as one JSON
// object: {"STYLE FILE": {"ID": {"bibliography": ..., "citation": ...}}}.
// Each item is rendered alone (its own registry), so nothing is numbered,
// sorted or disambiguated against another item.
//
// Usage: node oracle.js ORACLE_DIR LOCALE_DIR ITEMS.json STYLE.csl...
'use strict';
const fs = require('fs');
const path = require('path');

const [oracleDir, localeDir, itemsFile, ...styleFiles] = process.argv.slice(2);
const CSL = require(path.join(oracleDir, 'node_modules', 'citeproc'));
const items = JSON.parse(fs.readFileSync(itemsFile, 'utf8'));
const byId = new Map(items.map((item) => [item.id, item]));

const sys = {
  retrieveLocale(lang) {
    const file = path.join(localeDir, `locales-${lang}.xml`);
    return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : false;
  },
  retrieveItem(id) {
    return byId.get(id);
  },
};

const out = {};
for (const styleFile of styleFiles) {
  const rows = {};
  out[path.basename(styleFile)] = rows;
  let engine;
  try {
    engine = new CSL.Engine(sys, fs.readFileSync(styleFile, 'utf8'));
  } catch (e) {
    rows['*'] = { error: String(e) };
    continue;
  }
  for (const item of items) {
    const row = {};
    try {
      engine.updateItems([item.id]);
      const bib = engine.makeBibliography();
      row.bibliography = bib ? bib[1].join('') : '';
      row.citation = engine.makeCitationCluster([{ id: item.id }]);
    } catch (e) {
      row.error = String(e);
    }
    rows[item.id] = row;
  }
}
process.stdout.write(JSON.stringify(out));
