# host tests: see below
