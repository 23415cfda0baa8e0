#!/usr/bin/python3
"""Validates one JSON document (standard input) against an AMWA JSON schema file.

Usage: validate_json.py SCHEMA_FILE < document.json
Relative "$ref"s resolve against the schema's own folder. Exit 0 when valid, 1 with the
errors on standard output when not, 2 when the input is not JSON.
"""
import json
import pathlib
import sys

import jsonschema


def main():
    schema_path = pathlib.Path(sys.argv[1]).resolve()
    schema = json.loads(schema_path.read_text())
    try:
        document = json.load(sys.stdin)
    except ValueError as error:
        print(f"not JSON: {error}")
        return 2
    resolver = jsonschema.RefResolver(base_uri=schema_path.as_uri(), referrer=schema)
    validator_class = jsonschema.validators.validator_for(schema)
    validator = validator_class(schema, resolver=resolver)
    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
    for error in errors:
        print(f"{'/'.join(str(p) for p in error.path) or '(root)'}: {error.message}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
