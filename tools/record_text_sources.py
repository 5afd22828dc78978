#!/usr/bin/env python3
"""Records the English text a translation was made from.

Every text table <folder>/strings/<code>.json has a sources table
<folder>/sources/<code>.json beside it: for each key, the English text its
translation was made from. The table check fails where English has changed
since; after translating anew, record the current English:

  tools/record_text_sources.py KEY...           keys (or patterns: 'textMDesc_*') in every language
  tools/record_text_sources.py -l de,fr KEY...  only in these languages
  tools/record_text_sources.py --new            every key translated but not recorded yet
                                                (keys other branches added)

Only keys whose translation exists are recorded. Keys gone from English are
dropped from the sources tables.
"""
import argparse
import fnmatch
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ['Corvane/texts', 'TesselKit/services/resources/TesselKit_TesselKit.bundle']


def read(path):
    if not os.path.exists(path):
        return {}
    with open(path, encoding='utf-8') as f:
        return json.load(f)


def write(path, order, values):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = [' %s: %s' % (json.dumps(k, ensure_ascii=False), json.dumps(values[k], ensure_ascii=False))
             for k in order if k in values]
    with open(path, 'w', encoding='utf-8') as f:
        f.write('{\n' + ',\n'.join(lines) + '\n}\n')


def translated(table, key):
    value = table.get(key)
    return isinstance(value, str) and value.strip() != ''


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('keys', nargs='*', help='keys or shell patterns')
    p.add_argument('-l', '--languages', help='comma-separated codes (default: every table)')
    p.add_argument('--new', action='store_true', help='record every translated key with no source yet')
    p.add_argument('--root', default=ROOT, help='the source tree (default: this one)')
    args = p.parse_args()
    if not args.keys and not args.new:
        p.error('name keys or give --new')
    wanted = set(args.languages.split(',')) if args.languages else None
    matched = set()
    for folder in (os.path.join(args.root, f) for f in FOLDERS):
        strings = os.path.join(folder, 'strings')
        if not os.path.isdir(strings):
            continue
        english = read(os.path.join(strings, 'en.json'))
        for name in sorted(os.listdir(strings)):
            code = name[:-len('.json')]
            if not name.endswith('.json') or code == 'en' or (wanted and code not in wanted):
                continue
            table = read(os.path.join(strings, name))
            path = os.path.join(folder, 'sources', name)
            sources = {k: v for k, v in read(path).items() if k in english}
            for key in english:
                if not translated(table, key):
                    continue
                named = any(fnmatch.fnmatchcase(key, k) for k in args.keys)
                if named or (args.new and key not in sources):
                    sources[key] = english[key]
                    matched.add(key)
            write(path, list(english), sources)
    unknown = [k for k in args.keys if not any(fnmatch.fnmatchcase(m, k) for m in matched)]
    if unknown:
        print('no translated key matches: ' + ' '.join(unknown), file=sys.stderr)
        return 1
    print('recorded %d keys' % len(matched))
    return 0


if __name__ == '__main__':
    sys.exit(main())
