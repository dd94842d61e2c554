# "make" builds ./Quindle and the project's other programs; CMake does the work underneath in
# $(BUILD).
BUILD  ?= build
PREFIX ?= /usr/local
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE  ?= cmake
CPACK  ?= cpack
DEBDIR ?= $(BUILD)/package
PROGRAMS = Quindle quindle-campaign quindle-orvgen quindle-rootinspect quindle-spy quindle-merge

.PHONY: all configure libs test check bench install deb clean

all: configure
	$(CMAKE) --build $(BUILD) --target $(PROGRAMS) -j $(JOBS)
	cd $(BUILD) && cp -f $(PROGRAMS) $(CURDIR)

configure:
	@test -f $(BUILD)/CMakeCache.txt || $(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

libs: configure
	$(CMAKE) --build $(BUILD) --target orvella rootlite -j $(JOBS)

# Builds everything (tools, tests, benchmarks) and runs the suite.
test check: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cp -f $(PROGRAMS) $(CURDIR)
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
	$(BUILD)/bench/monitor/bench_monitor

# PREFIX any folder you may write to; DESTDIR stages the tree for a package.
install: all libs
	DESTDIR='$(DESTDIR)' $(CMAKE) --install $(BUILD) --prefix $(PREFIX)

# The Debian package of what "make install" installs, under /usr: $(DEBDIR)/quindle_*.deb.
deb: all libs
	mkdir -p '$(DEBDIR)'
	cd $(BUILD) && $(CPACK) -G DEB -B '$(abspath $(DEBDIR))'

clean:
	rm -rf $(BUILD)
	rm -f $(PROGRAMS)
