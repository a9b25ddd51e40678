# Two entry points: `make run` opens the studio, `make test` builds and runs every test.
SHELL := /bin/bash
BUILD_DIR ?= build

.PHONY: run test

run:
	@bash scripts/setup.sh
	@bash scripts/build.sh
	@bash scripts/run.sh

test:
	@bash scripts/setup.sh
	@bash scripts/build.sh
	@bash scripts/test.sh
