/*
 * Checks how a JSON answer becomes a placemark, first on literal strings without a network, then
 * with a CurlHttpClient asking a scripted HTTP server. The second way is asynchronous: the
 * callback stores the answer, and the test runs the GLib loop until it is there.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/CurlHttpClient.h"
#include "net/HttpGeocoder.h"
#include "support/GlibLoop.h"
#include "support/ScriptedHttpServer.h"

namespace corvane::net {
namespace {

using testing::ScriptedHttpServer;

TEST(HttpGeocoderTest, AddressPartsAreTakenFromTheAnswer) {
  auto full = HttpGeocoder::placemarkOf(R"({"display_name":"x","address":{
      "house_number":"1","road":"长安街","suburb":"东城区","city":"北京市",
      "state":"北京市","country":"中国","postcode":"100000"}})");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->country, "中国");
  EXPECT_EQ(full->administrativeArea, "北京市");
  EXPECT_EQ(full->locality, "北京市");
  EXPECT_EQ(full->subLocality, "东城区");
  EXPECT_EQ(full->thoroughfare, "长安街");
  EXPECT_EQ(full->subThoroughfare, "1");

  // A village instead of a city; parts the service leaves out stay absent.
  auto sparse = HttpGeocoder::placemarkOf(R"({"address":{"village":"Hill","country":"UK"}})");
  ASSERT_TRUE(sparse.has_value());
  EXPECT_EQ(sparse->locality, "Hill");
  EXPECT_FALSE(sparse->administrativeArea.has_value());
  EXPECT_FALSE(sparse->subThoroughfare.has_value());

  // Four answers without a usable address: no text, an array at the top level, an object lacking
  // the address, and an address that is a number.
  for (const char* answer : {"", "[]", R"({"error":"Unable to geocode"})", R"({"address":7})"}) {
    EXPECT_FALSE(HttpGeocoder::placemarkOf(answer).has_value()) << answer;
  }
}

TEST(HttpGeocoderTest, AsksTheServiceAndReadsItsAnswer) {
  ScriptedHttpServer server;
  server.serve("/reverse", {200, R"({"address":{"country":"中国","city":"北京市"}})"});
  server.serve("/broken/reverse", {500, "oops"});
  CurlHttpClient client;
  HttpGeocoder geocoder(client, server.url("/"));
  EXPECT_EQ(geocoder.requestUrl(39.9, 116.4),
            server.url("/reverse?format=json&lat=39.9000000&lon=116.4000000"));

  // The outer optional tells whether the callback has run, the inner one whether it brought a
  // placemark. A failed lookup is thus not mistaken for one still under way.
  std::optional<std::optional<platform::Placemark>> answer;
  auto request = geocoder.reverse(39.9, 116.4, [&](auto placemark) { answer = placemark; });
  ASSERT_TRUE(testing::runGlibUntil([&] { return answer.has_value(); }));
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ((*answer)->locality, "北京市");

  HttpGeocoder broken(client, server.url("/broken"));
  // Emptied first, or the wait below would end at once on the previous answer.
  answer.reset();
  auto failing = broken.reverse(1, 2, [&](auto placemark) { answer = placemark; });
  ASSERT_TRUE(testing::runGlibUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(answer->has_value()) << "an error status is no address";
}

}  // namespace
}  // namespace corvane::net
