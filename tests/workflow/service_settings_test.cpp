/*
 * Checks how settings_for_root derives the service settings from a root address, and which roots
 * count as a configured service. The derived root URL loses its trailing slashes but keeps any
 * path and the letter case. The host is the root's authority with its port, unless a second
 * argument names the host outright. service_configured is false for the placeholder root however
 * it is spelled, and true for any other host or port.
 */
#include "workflow/service_settings.h"

#include <gtest/gtest.h>

#include <string_view>

namespace hc {
namespace {

TEST(ServiceSettings, HostComesFromTheRootWithItsPort) {
  struct Case {
    std::string_view root;
    std::string_view url;
    std::string_view host;
  };
  for (const Case& c : {
           // The third case shows that a doubled trailing slash is dropped whole and that the path
           // stays in the URL but never reaches the host; the fourth shows that scheme and host
           // case pass through unchanged.
           Case{"https://music.example.com", "https://music.example.com", "music.example.com"},
           Case{"http://127.0.0.1:8080/", "http://127.0.0.1:8080", "127.0.0.1:8080"},
           Case{"http://mirror.example.org:81/music//", "http://mirror.example.org:81/music",
                "mirror.example.org:81"},
           Case{"HTTPS://Music.Example.COM", "HTTPS://Music.Example.COM", "Music.Example.COM"},
       }) {
    const ServiceSettings settings = settings_for_root(c.root);
    EXPECT_EQ(settings.service_root_url, c.url) << c.root;
    EXPECT_EQ(settings.service_host, c.host) << c.root;
  }
  // A host given as the second argument replaces the one the root would give, so requests can go
  // to one address while naming another host.
  EXPECT_EQ(settings_for_root("http://10.0.0.1", "music.example.com").service_host,
            "music.example.com");
}

TEST(ServiceSettings, BuiltInRootIsAServiceAddress) {
  const ServiceSettings settings = built_in_service_settings();
  EXPECT_TRUE(is_service_root_url(settings.service_root_url));
  EXPECT_FALSE(settings.service_host.empty());
}

// The placeholder root that a build has when none is given names no service.
TEST(ServiceSettings, ThePlaceholderRootIsNoService) {
  for (const char* root : {"https://music.example.com", "https://music.example.com/",
                           "HTTPS://Music.Example.COM"}) {
    EXPECT_FALSE(service_configured(settings_for_root(root))) << root;
  }
  for (const char* root : {"https://music.example.org", "http://127.0.0.1:8080",
                           "https://music.example.com:8443"}) {
    EXPECT_TRUE(service_configured(settings_for_root(root))) << root;
  }
}

}  // namespace
}  // namespace hc
