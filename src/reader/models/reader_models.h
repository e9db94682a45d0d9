#pragma once

#include "reader/models/catalogue_reader.h"

namespace tagbench::reader {

// The model classes by name, for code that needs to tell one model from another.
using ReaderKestrelMx = CatalogueReader<modelRow("KESTRELMX")>;
using ReaderBenchTagUhf = CatalogueReader<modelRow("BENCHTAG_UHF")>;
using ReaderMinnowG2 = CatalogueReader<modelRow("MINNOWG2")>;
using ReaderKestrelLR = CatalogueReader<modelRow("KESTREL_LR")>;
using ReaderKestrelFL = CatalogueReader<modelRow("KESTREL_FL")>;
using ReaderMinnowG2V2 = CatalogueReader<modelRow("MINNOWG2_V2")>;
using ReaderMinnowG2MiniV2 = CatalogueReader<modelRow("MINNOWG2-MINI_V2")>;
using ReaderVXG2 = CatalogueReader<modelRow("VXG2")>;
using ReaderVXG2E = CatalogueReader<modelRow("VXG2_E")>;
using ReaderVXG2F = CatalogueReader<modelRow("VXG2_F")>;
using ReaderBenchTagUhfV2E = CatalogueReader<modelRow("BENCHTAG_UHF_V2_E")>;
using ReaderBenchTagUhfV2F = CatalogueReader<modelRow("BENCHTAG_UHF_V2_F")>;
using ReaderBenchTagIso = CatalogueReader<modelRow("BENCHTAG_ISO")>;
using ReaderHeronMx = CatalogueReader<modelRow("HERON_MX")>;
using ReaderMinnow15 = CatalogueReader<modelRow("MINNOW15")>;
using ReaderBenchTagNfc = CatalogueReader<modelRow("BENCHTAG_NFC")>;
using ReaderVxNfc = CatalogueReader<modelRow("VX_NFC")>;
using ReaderMinnowNfc = CatalogueReader<modelRow("MINNOW_NFC")>;

using KestrelMxReaderSettings = ReaderKestrelMx::Settings;
using BenchTagUhfReaderSettings = ReaderBenchTagUhf::Settings;
using MinnowG2ReaderSettings = ReaderMinnowG2::Settings;
using KestrelLrReaderSettings = ReaderKestrelLR::Settings;
using KestrelFlReaderSettings = ReaderKestrelFL::Settings;
using MinnowG2V2ReaderSettings = ReaderMinnowG2V2::Settings;
using MinnowG2MiniV2ReaderSettings = ReaderMinnowG2MiniV2::Settings;
using VXG2ReaderSettings = ReaderVXG2::Settings;
using VXG2EReaderSettings = ReaderVXG2E::Settings;
using VXG2FReaderSettings = ReaderVXG2F::Settings;
using BenchTagUhfV2EReaderSettings = ReaderBenchTagUhfV2E::Settings;
using BenchTagUhfV2FReaderSettings = ReaderBenchTagUhfV2F::Settings;
using BenchTagIsoReaderSettings = ReaderBenchTagIso::Settings;
using HeronMxReaderSettings = ReaderHeronMx::Settings;
using Minnow15ReaderSettings = ReaderMinnow15::Settings;
using BenchTagNfcReaderSettings = ReaderBenchTagNfc::Settings;
using VxNfcReaderSettings = ReaderVxNfc::Settings;
using MinnowNfcReaderSettings = ReaderMinnowNfc::Settings;

}  // namespace tagbench::reader
