/*
 * Looks up the player's country over HTTP and supplies a fixed list of country names. awake
 * settles the service address and must run before GetUserCountry, which builds its request from
 * it. The reply is logged, parsed into a GeoData and handed on through the callback as a single
 * text. A failed request ends without a callback, while an unreadable reply gives a null text. The
 * list takes no part in the lookup, and nothing here checks that a returned country is in it.
 */
#include "services/geocountry.h"

#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

#include "engine/net/http.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "services/apibaseclass.h"

namespace orb {

// Settles GeoServiceURL in two steps: a fallback is prepared from the web address in the settings,
// then used only if no address for this service is configured. Both forms must be free of a
// trailing slash, since GetUserCountry appends "/json" directly.
void GeoCountry::awake()
{
    // Locally the game's own web service answers for the geolocation service.
    QString fallback = Settings::instance().webUrl();
    // An address ending in "//" loses both slashes, so adding "/geo" below leaves exactly one
    // between host and path. An empty address ends the loop at once and gives just "/geo".
    while (fallback.endsWith(u'/'))
        fallback.chop(1);
    // A missing setting converts to an empty text, so an absent entry and a blank one both take
    // the fallback. A configured address is kept exactly as written, without the trimming done
    // above.
    GeoServiceURL = Settings::instance().value(QStringLiteral("GeoCountry.GeoServiceURL")).toString();
    if (GeoServiceURL.isEmpty())
        GeoServiceURL = fallback + QStringLiteral("/geo");
}

// Runs as a coroutine that suspends during the request. The callback is taken by value so that it
// lives in the coroutine's own frame; a reference could outlive the caller's object by the time
// the reply arrives.
Routine GeoCountry::GetUserCountry(std::function<void(QString)> callback)
{
    const QPointer<GeoCountry> self(this);
    // The address is read before the coroutine suspends, so a later change of GeoServiceURL
    // affects the next request and not this one. With the fallback the path ends in "/geo/json".
    const HttpResponse response = co_await HttpClient::instance().get(QUrl(GeoServiceURL + QStringLiteral("/json")));
    // The component may have been destroyed during the wait. The reply is then dropped without a
    // callback, which could otherwise reach objects that went away with it.
    if (!self)
        co_return;
    // The caller hears nothing on this path, so whatever it shows or stores until the callback
    // must also do as a lasting default.
    if (isFailure(response)) {
        log::error(failureText(response));
        co_return;
    }
    // Logged before parsing, so a body that the parser rejects can still be read in the log.
    log::info(QString::fromUtf8(response.body));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
    // An empty body also lands here, because Qt reports it as a parse error. Valid JSON of another
    // kind, such as "[]", passes this test and is caught by the isObject check below.
    if (parseError.error != QJsonParseError::NoError) {
        log::error(QStringLiteral("Could not get the country data: %1 %2")
                       .arg(parseError.errorString(), QStringLiteral("at offset %1").arg(parseError.offset)));
        // A null text is also an empty one, so a caller that tests isEmpty covers both this path
        // and the reply that is not an object.
        callback(QString());
        co_return;
    }
    // An answer that is no object parses to nothing.
    callback(doc.isObject() ? fromJson<GeoData>(doc.object()).Country : QString());
}

// Returns a reference to one shared list, built on the first call and kept until the program ends.
// Callers may hold the reference, and repeated calls do not build the list again.
const QStringList& GeoCountry::CountryNames()
{
    // The order is alphabetical except that "Korea South" stands before "Korea North". Adding or
    // removing a name shifts the position of those after it, which matters to code that keeps an
    // index, and changes the count given in the header. Names must be compared in exactly this
    // spelling: "Viet Nam" and "Russian Federation" do not equal "Vietnam" and "Russia".
    static const QStringList names{
    QStringLiteral("Afghanistan"), QStringLiteral("Albania"), QStringLiteral("Algeria"),
    QStringLiteral("American Samoa"), QStringLiteral("Andorra"), QStringLiteral("Angola"),
    QStringLiteral("Anguilla"), QStringLiteral("Antarctica"), QStringLiteral("Antigua and Barbuda"),
    QStringLiteral("Argentina"), QStringLiteral("Armenia"), QStringLiteral("Aruba"), QStringLiteral("Australia"),
    QStringLiteral("Austria"), QStringLiteral("Azerbaijan"), QStringLiteral("Bahamas"), QStringLiteral("Bahrain"),
    QStringLiteral("Bangladesh"), QStringLiteral("Barbados"), QStringLiteral("Belarus"), QStringLiteral("Belgium"),
    QStringLiteral("Belize"), QStringLiteral("Benin"), QStringLiteral("Bermuda"), QStringLiteral("Bhutan"),
    QStringLiteral("Bolivia"), QStringLiteral("Bosnia and Herzegovina"), QStringLiteral("Botswana"),
    QStringLiteral("Bouvet Island"), QStringLiteral("Brazil"), QStringLiteral("British Indian Ocean Territory"),
    QStringLiteral("Brunei Darussalam"), QStringLiteral("Bulgaria"), QStringLiteral("Burkina Faso"),
    QStringLiteral("Burundi"), QStringLiteral("Cambodia"), QStringLiteral("Cameroon"), QStringLiteral("Canada"),
    QStringLiteral("Cape Verde"), QStringLiteral("Cayman Islands"), QStringLiteral("Central African Republic"),
    QStringLiteral("Chad"), QStringLiteral("Chile"), QStringLiteral("China"), QStringLiteral("Christmas Island"),
    QStringLiteral("Cocos (Keeling) Islands"), QStringLiteral("Colombia"), QStringLiteral("Comoros"),
    QStringLiteral("Congo"), QStringLiteral("Congo the Democratic Republic"), QStringLiteral("Cook Islands"),
    QStringLiteral("Costa Rica"), QStringLiteral("Cote D'Ivoire"), QStringLiteral("Croatia"), QStringLiteral("Cuba"),
    QStringLiteral("Cyprus"), QStringLiteral("Czech Republic"), QStringLiteral("Denmark"),
    QStringLiteral("Djibouti"), QStringLiteral("Dominica"), QStringLiteral("Dominican Republic"),
    QStringLiteral("Ecuador"), QStringLiteral("Egypt"), QStringLiteral("El Salvador"),
    QStringLiteral("Equatorial Guinea"), QStringLiteral("Eritrea"), QStringLiteral("Estonia"),
    QStringLiteral("Ethiopia"), QStringLiteral("Falkland Islands (Malvinas)"), QStringLiteral("Faroe Islands"),
    QStringLiteral("Fiji"), QStringLiteral("Finland"), QStringLiteral("France"), QStringLiteral("French Guiana"),
    QStringLiteral("French Polynesia"), QStringLiteral("French Southern Territories"), QStringLiteral("Gabon"),
    QStringLiteral("Gambia"), QStringLiteral("Georgia"), QStringLiteral("Germany"), QStringLiteral("Ghana"),
    QStringLiteral("Gibraltar"), QStringLiteral("Greece"), QStringLiteral("Greenland"), QStringLiteral("Grenada"),
    QStringLiteral("Guadeloupe"), QStringLiteral("Guam"), QStringLiteral("Guatemala"), QStringLiteral("Guinea"),
    QStringLiteral("Guinea-Bissau"), QStringLiteral("Guyana"), QStringLiteral("Haiti"),
    QStringLiteral("Heard Island and Mcdonald Islands"), QStringLiteral("Holy See (Vatican City State)"),
    QStringLiteral("Honduras"), QStringLiteral("Hong Kong"), QStringLiteral("Hungary"), QStringLiteral("Iceland"),
    QStringLiteral("India"), QStringLiteral("Indonesia"), QStringLiteral("Iran"), QStringLiteral("Iraq"),
    QStringLiteral("Ireland"), QStringLiteral("Israel"), QStringLiteral("Italy"), QStringLiteral("Jamaica"),
    QStringLiteral("Japan"), QStringLiteral("Jordan"), QStringLiteral("Kazakhstan"), QStringLiteral("Kenya"),
    QStringLiteral("Kiribati"), QStringLiteral("Korea South"), QStringLiteral("Korea North"),
    QStringLiteral("Kuwait"), QStringLiteral("Kyrgyzstan"), QStringLiteral("Lao People's Democratic Republic"),
    QStringLiteral("Latvia"), QStringLiteral("Lebanon"), QStringLiteral("Lesotho"), QStringLiteral("Liberia"),
    QStringLiteral("Libyan Arab Jamahiriya"), QStringLiteral("Liechtenstein"), QStringLiteral("Lithuania"),
    QStringLiteral("Luxembourg"), QStringLiteral("Macao"), QStringLiteral("Macedonia"), QStringLiteral("Madagascar"),
    QStringLiteral("Malawi"), QStringLiteral("Malaysia"), QStringLiteral("Maldives"), QStringLiteral("Mali"),
    QStringLiteral("Malta"), QStringLiteral("Marshall Islands"), QStringLiteral("Martinique"),
    QStringLiteral("Mauritania"), QStringLiteral("Mauritius"), QStringLiteral("Mayotte"), QStringLiteral("Mexico"),
    QStringLiteral("Micronesia"), QStringLiteral("Moldova"), QStringLiteral("Monaco"), QStringLiteral("Mongolia"),
    QStringLiteral("Montserrat"), QStringLiteral("Morocco"), QStringLiteral("Mozambique"), QStringLiteral("Myanmar"),
    QStringLiteral("Namibia"), QStringLiteral("Nauru"), QStringLiteral("Nepal"), QStringLiteral("Netherlands"),
    QStringLiteral("Netherlands Antilles"), QStringLiteral("New Caledonia"), QStringLiteral("New Zealand"),
    QStringLiteral("Nicaragua"), QStringLiteral("Niger"), QStringLiteral("Nigeria"), QStringLiteral("Niue"),
    QStringLiteral("Norfolk Island"), QStringLiteral("Northern Mariana Islands"), QStringLiteral("Norway"),
    QStringLiteral("Oman"), QStringLiteral("Pakistan"), QStringLiteral("Palau"), QStringLiteral("Panama"),
    QStringLiteral("Papua New Guinea"), QStringLiteral("Paraguay"), QStringLiteral("Peru"),
    QStringLiteral("Philippines"), QStringLiteral("Pitcairn"), QStringLiteral("Poland"), QStringLiteral("Portugal"),
    QStringLiteral("Puerto Rico"), QStringLiteral("Qatar"), QStringLiteral("Reunion"), QStringLiteral("Romania"),
    QStringLiteral("Russian Federation"), QStringLiteral("Rwanda"), QStringLiteral("Saint Helena"),
    QStringLiteral("Saint Kitts and Nevis"), QStringLiteral("Saint Lucia"),
    QStringLiteral("Saint Pierre and Miquelon"), QStringLiteral("Saint Vincent and the Grenadines"),
    QStringLiteral("Samoa"), QStringLiteral("San Marino"), QStringLiteral("Sao Tome and Principe"),
    QStringLiteral("Saudi Arabia"), QStringLiteral("Senegal"), QStringLiteral("Serbia and Montenegro"),
    QStringLiteral("Seychelles"), QStringLiteral("Sierra Leone"), QStringLiteral("Singapore"),
    QStringLiteral("Slovakia"), QStringLiteral("Slovenia"), QStringLiteral("Solomon Islands"),
    QStringLiteral("Somalia"), QStringLiteral("South Africa"),
    QStringLiteral("South Georgia and the South Sandwich Islands"), QStringLiteral("Spain"),
    QStringLiteral("Sri Lanka"), QStringLiteral("Sudan"), QStringLiteral("Suriname"),
    QStringLiteral("Svalbard and Jan Mayen"), QStringLiteral("Swaziland"), QStringLiteral("Sweden"),
    QStringLiteral("Switzerland"), QStringLiteral("Syrian Arab Republic"), QStringLiteral("Taiwan"),
    QStringLiteral("Tajikistan"), QStringLiteral("Tanzania"), QStringLiteral("Thailand"),
    QStringLiteral("Timor-Leste"), QStringLiteral("Togo"), QStringLiteral("Tokelau"), QStringLiteral("Tonga"),
    QStringLiteral("Trinidad and Tobago"), QStringLiteral("Tunisia"), QStringLiteral("Turkey"),
    QStringLiteral("Turkmenistan"), QStringLiteral("Turks and Caicos Islands"), QStringLiteral("Tuvalu"),
    QStringLiteral("Uganda"), QStringLiteral("Ukraine"), QStringLiteral("United Arab Emirates"),
    QStringLiteral("United Kingdom"), QStringLiteral("United States"),
    QStringLiteral("United States Minor Outlying Islands"), QStringLiteral("Uruguay"), QStringLiteral("Uzbekistan"),
    QStringLiteral("Vanuatu"), QStringLiteral("Venezuela"), QStringLiteral("Viet Nam"),
    QStringLiteral("Virgin Islands British"), QStringLiteral("Virgin Islands US"),
    QStringLiteral("Wallis and Futuna"), QStringLiteral("Western Sahara"), QStringLiteral("Yemen"),
    QStringLiteral("Zambia"), QStringLiteral("Zimbabwe")
    };
    return names;
}

} // namespace orb
