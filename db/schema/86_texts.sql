-- Every text a client stores has a bound that fits the field the program gives
-- it, so that no window or report of another user reads more than it was made
-- for: one long note would otherwise be read by every persons list, printout
-- and journal that shows the row. One declaration per column below, a check
-- constraint, so that it holds whatever writes the row (the program, another
-- client of the login, a server function that stores what the client sent).
-- A bound is no longer than the program's field holds (its maxLength, or a line
-- edit's own 32767), and shorter where a list reads the column for every row,
-- as the persons list reads a person's name and notes. A text past its bound
-- is refused in words that name the field as its dialog labels it. The journal
-- bounds its own entries (audit_stamp, 75_rights.sql): a client's longer entry
-- is refused, the server's own is shortened, never refused.

-- Whether the text fits; refuses it, naming the field, when it does not.
create function text_fits(value text, most integer, field text) returns boolean
language plpgsql immutable strict as $$
begin
    if char_length(value) > most then
        raise exception using errcode = 'check_violation',
            message = format('Слишком длинный текст в поле «%s»: допустимо не больше %s знаков, введено %s. '
                             'Сократите его и сохраните снова.', field, most, char_length(value));
    end if;
    return true;
end;
$$;

do $$
declare
    bound record;
begin
    for bound in
        select * from (values
            ('districts', 'name', 200, 'Название'),
            ('regions', 'name', 200, 'Название'),
            ('positions', 'name', 200, 'Название'),
            ('orgs', 'name', 200, 'Наименование'),
            ('orgs', 'code', 6, 'Код'),
            ('orgs', 'full_name', 500, 'Полное наименование'),
            ('orgs', 'addr', 500, 'Адрес'),
            ('orgs', 'inn', 12, 'ИНН'),
            ('org_info', 'name', 200, 'Краткое наименование'),
            ('org_info', 'addr1', 500, 'Юридический адрес'),
            ('org_info', 'addr2', 500, 'Адрес общежития'),
            ('org_info', 'inn', 10, 'ИНН'),
            ('org_info', 'kpp', 9, 'КПП'),
            ('org_info', 'comment', 500, 'Комментарий'),
            ('org_info', 'full_name', 500, 'Полное наименование'),
            ('org_info', 'contact', 200, 'Контакт'),
            ('org_info', 'usl_name', 200, 'Условное наименование'),
            ('pay_type', 'name', 200, 'Название'),
            ('checkout_formulas', 'name', 200, 'Название'),
            ('checkout_formulas', 'comment', 2000, 'Комментарий'),
            ('checkout_formulas_periods', 'type', 8, 'Оплата'),
            ('rates', 'type', 200, 'Тип'),
            ('rates', 'name', 200, 'Название'),
            ('rates', 'base', 500, 'Основание'),
            ('rates', 'comment', 500, 'Примечание'),
            ('rates', 'notes', 500, 'Заметки'),
            ('rooms', 'num', 4, 'Номер'),
            ('rooms', 'descr', 2000, 'Описание'),
            ('extra_usl', 'name', 200, 'Наименование'),
            ('extra_usl', 'ed_izm', 50, 'Ед. изм.'),
            ('extra_usl', 'osn', 500, 'Основание'),
            ('property', 'name', 200, 'Наименование'),
            ('property', 'num', 50, 'Номенклатурный номер'),
            -- As long as the programme import takes a name.
            ('learning_progs', 'name', 1000, 'Наименование'),
            ('learning_progs', 'osn', 500, 'Основание'),
            ('streams', 'name', 200, 'Наименование'),
            ('users', 'fio', 200, 'ФИО'),
            ('users', 'position', 200, 'Должность'),
            -- The persons list reads the name and the notes of every person.
            ('ph_person', 'surname', 50, 'ФИО (фамилия)'),
            ('ph_person', 'name', 50, 'ФИО (имя)'),
            ('ph_person', 'fname', 50, 'ФИО (отчество)'),
            ('ph_person', 'indx', 10, 'Индекс'),
            ('ph_person', 'address', 500, 'Адрес'),
            ('ph_person', 'comments', 100, 'Заметки'),
            ('ph_person', 'phone', 100, 'Конт. телефон'),
            ('ph_person_passport', 'type', 200, 'Вид'),
            ('ph_person_passport', 'seria', 50, 'Серия'),
            ('ph_person_passport', 'num', 50, 'Номер'),
            ('ph_person_passport', 'who', 500, 'Кем выдан'),
            ('ph_person_passport', 'snils', 14, 'СНИЛС')
        ) as b(relation, col, most, field)
    loop
        execute format('alter table %I add constraint %I check (text_fits(%I, %s, %L))', bound.relation,
                       bound.relation || '_' || bound.col || '_bound', bound.col, bound.most, bound.field);
    end loop;
end;
$$;
