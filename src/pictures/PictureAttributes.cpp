// Every stored attribute of the picture objects under its name, as JSON.
#include "pictures/PictureObjects.h"

#include <QJsonArray>

namespace scada {

namespace {

// Widening the unsigned colour to qint64 keeps values of 2^31 and above positive in the JSON
// number, where a cast to int would make them negative.
QJsonValue colour(uint32_t v)
{
    return qint64(v);
}

QJsonObject graphicJson(const Graphic &g)
{
    // Graphic data is summarised rather than embedded. An empty graphic reports kind "none";
    // otherwise its kindName is used. bytes is the data size in both cases, so a 1024-byte image
    // gives bytes 1024.
    return QJsonObject{{"kind", g.isEmpty() ? "none" : g.kindName()}, {"bytes", g.bytes().size()}};
}

void fontJson(QJsonObject &o, const FontAttrs &f)
{
    // Font fields are written flat into the caller's object, beside the base keys, not as a nested
    // object. The keys are the same for every class that has a font.
    o["FontName"] = f.FontName;
    o["FontSize"] = f.FontSize;
    o["FontStyle"] = f.FontStyle;
    o["FontColor"] = colour(f.FontColor);
    o["FontCharset"] = f.FontCharset;
}

} // namespace

// ---- TfrView --------------------------------------------------------------

QJsonObject TfrView::StoredAttributes() const
{
    // Each class's StoredAttributes starts from this object and adds its own keys, so a class key
    // with the same name as a base key would replace it.
    QJsonObject o;
    o["typeCode"] = TypeCode;
    // ClassName is virtual, so a derived object reaching this through its own override reports its
    // concrete class name here.
    o["class"] = ClassName();
    o["ObjectName"] = ObjectName;
    o["BindStation"] = BindStation;
    o["BindUnit"] = BindUnit;
    o["BindPoint"] = BindPoint;
    o["Left"] = Left;
    o["Top"] = Top;
    o["Width"] = Width;
    o["Height"] = Height;
    o["Options"] = Options;
    o["Border"] = Border;
    o["BorderWidth"] = BorderWidth;
    o["BorderColor"] = colour(BorderColor);
    o["BorderStyle"] = BorderStyle;
    o["KeepRunning"] = KeepRunning;
    o["BackColor"] = colour(BackColor);
    o["FormatCode"] = FormatCode;
    o["FormatText"] = FormatText;
    // Each string list becomes an array with one string per line; an empty list gives [].
    o["Lines"] = QJsonArray::fromStringList(Lines);
    o["ScriptLines"] = QJsonArray::fromStringList(ScriptLines);
    o["Shown"] = Shown;
    o["LayoutVersion"] = LayoutVersion;
    return o;
}

// ---- TfrMemoView ----------------------------------------------------------

QJsonObject TfrMemoView::StoredAttributes() const
{
    // The base keys come first, then the memo's font and text settings are added to the same
    // object.
    QJsonObject o = TfrView::StoredAttributes();
    fontJson(o, Font);
    o["Alignment"] = Alignment;
    o["LampMode"] = LampMode;
    o["LampShape"] = LampShape;
    o["ExtraLines"] = QJsonArray::fromStringList(ExtraLines);
    o["HighlightStyle"] = HighlightStyle;
    o["HighlightFontColor"] = colour(HighlightFontColor);
    o["HighlightBackColor"] = colour(HighlightBackColor);
    o["HighlightCondition"] = HighlightCondition;
    return o;
}

// ---- TfrPictureView -------------------------------------------------------

QJsonObject TfrPictureView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    // Only the picture's kind and byte count appear, never its data.
    o["Graphic"] = graphicJson(Picture);
    return o;
}

// ---- TfrYxView ------------------------------------------------------------

QJsonObject TfrYxView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    o["Shape"] = Shape;
    o["OnColor"] = colour(OnColor);
    o["OffColor"] = colour(OffColor);
    return o;
}

// ---- TfrHotView -----------------------------------------------------------

QJsonObject TfrHotView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    fontJson(o, Font);
    o["TargetPicture"] = TargetPicture;
    return o;
}

// ---- TfrIoCompView --------------------------------------------------------

QJsonObject TfrIoCompView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    o["InstrumentKind"] = InstrumentKind;
    // The key is present in both branches, so consumers of this class can always expect
    // "Instrument": either null or an object with class and properties.
    if (HasInstrument) {
        QJsonObject props;
        for (auto it = Instrument.cbegin(); it != Instrument.cend(); ++it) {
            // Byte-array settings are reduced to kind "binary" and their length, as graphics are.
            // Every other setting goes through QJsonValue::fromVariant under its own key.
            if (it.value().typeId() == QMetaType::QByteArray)
                props[it.key()] = QJsonObject{{"kind", "binary"}, {"bytes", it.value().toByteArray().size()}};
            else
                props[it.key()] = QJsonValue::fromVariant(it.value());
        }
        // class is derived from InstrumentKind, the same value written under "InstrumentKind"
        // above.
        o["Instrument"] = QJsonObject{{"class", InstrumentClassName(InstrumentKind)}, {"properties", props}};
    } else {
        o["Instrument"] = QJsonValue::Null;
    }
    return o;
}

// ---- TfrFtuView -----------------------------------------------------------

QJsonObject TfrFtuView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    o["OnlineColor"] = colour(OnlineColor);
    o["OfflineColor"] = colour(OfflineColor);
    o["ErrorColor"] = colour(ErrorColor);
    o["Symbol"] = graphicJson(Symbol);
    return o;
}

// ---- TfrWmfView -----------------------------------------------------------

QJsonObject TfrWmfView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    o["Metafile"] = graphicJson(Metafile);
    return o;
}

// ---- TfrVideoView ---------------------------------------------------------

QJsonObject TfrVideoView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    o["SoundFile"] = SoundFile;
    o["ReservedValue"] = ReservedValue;
    o["PlayCount"] = PlayCount;
    return o;
}

// ---- TfrYmView ------------------------------------------------------------

QJsonObject TfrYmView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    fontJson(o, Font);
    o["ReservedFlag"] = ReservedFlag;
    o["LampShape"] = LampShape;
    return o;
}

// ---- TfrRunChartView ------------------------------------------------------

QJsonObject TfrRunChartView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    o["ChartKind"] = ChartKind;
    o["Show3D"] = Show3D;
    o["ShowWalls"] = ShowWalls;
    o["ShowLegend"] = ShowLegend;
    o["ShowAxis"] = ShowAxis;
    o["ShowMarks"] = ShowMarks;
    o["MultiColor"] = MultiColor;
    QJsonArray colours, shown;
    // Both arrays always have twelve entries, so index i in ChannelColors and ChannelShown
    // describes the same channel.
    for (int i = 0; i < 12; ++i) {
        colours.append(colour(ChannelColors[i]));
        // Channel flags are stored as bytes and appear as numbers, not booleans.
        shown.append(ChannelShown[i]);
    }
    o["ChannelColors"] = colours;
    o["ChannelShown"] = shown;
    o["ChartBackColor"] = colour(ChartBackColor);
    o["GridColor"] = colour(GridColor);
    // Like the other graphics, the snapshot appears only as its kind and byte count.
    o["Snapshot"] = graphicJson(Snapshot);
    return o;
}

// ---- TfrGifView -----------------------------------------------------------

QJsonObject TfrGifView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    // Only the still image is summarised; GifFile is the stored file name as it stands.
    o["StillImage"] = graphicJson(StillImage);
    o["GifFile"] = GifFile;
    return o;
}

// ---- TfrNewShapeView ------------------------------------------------------

QJsonObject TfrNewShapeView::StoredAttributes() const
{
    QJsonObject o = TfrView::StoredAttributes();
    o["ShapeKind"] = ShapeKind;
    return o;
}
} // namespace scada
