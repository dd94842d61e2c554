# "make" builds ./Quindle; CMake does the work underneath in $(BUILD).
BUILD  ?= build
PREFIX ?= /usr/local
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE  ?= cmake

.PHONY: all configure libs test check bench install clean

all: configure
	$(CMAKE) --build $(BUILD) --target Quindle quindle-campaign -j $(JOBS)
	cp -f $(BUILD)/Quindle $(BUILD)/quindle-campaign .

configure:
	@test -f $(BUILD)/CMakeCache.txt || $(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

libs: configure
	$(CMAKE) --build $(BUILD) --target orvella rootlite -j $(JOBS)

# Builds everything (tools, tests, benchmarks) and runs the suite.
test check: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	cp -f $(BUILD)/Quindle $(BUILD)/quindle-campaign .
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Each benchmark prints its figures beside the floor it measures in the same run.
bench: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/read/bench_read
	$(BUILD)/bench/analysis/bench_analysis
	$(BUILD)/bench/hist2d/bench_hist2d
	$(BUILD)/bench/tree/bench_tree
	$(BUILD)/bench/pedestals/bench_pedestals
	$(BUILD)/bench/convert/bench_convert $(BUILD)/Quindle
	$(BUILD)/bench/campaign/bench_campaign $(BUILD)/quindle-campaign

# PREFIX any folder you may write to; DESTDIR stages the tree for a package.
install: all libs
	DESTDIR='$(DESTDIR)' $(CMAKE) --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) ./Quindle ./quindle-campaign
